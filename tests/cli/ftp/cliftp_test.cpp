// quorvane-cli and FTP without a desktop: accounts added, listed (never
// with their passwords), removed and tested against a live server, jobs
// made with --to-ftp, and the refusal to change the options while another
// instance keeps them.
#include "clitestfixture.h"

#include "options/options.h"
#include "servers/ftp_server.h"
#include "servers/proxy_servers.h"
#include "servers/reservedport.h"
#include "servers/testca.h"

#include <memory>

namespace {

struct Shared {
    TestCa ca;
    std::unique_ptr<FtpTestServer> server;
    SocksProxy socks;
    HttpConnectProxy http;
    QString error;
};

Shared &shared()
{
    static Shared *s = [] {
        auto *s = new Shared;
        if (s->ca.Create(TestEnv::Root() + QStringLiteral("/ftp-ca"), &s->error)) {
            s->server =
                std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::TrustedCertificate}, &s->ca);
            if (s->server->Start(&s->error) && s->socks.Start(&s->error))
                s->http.Start(&s->error);
        }
        return s;
    }();
    return *s;
}

class CliFtpTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_TRUE(shared().error.isEmpty()) << shared().error.toStdString();
        QDir().mkpath(DataFolder());
        ASSERT_TRUE(QFile::copy(shared().ca.CaPath(), DataFolder() + QStringLiteral("/trusted-certificates.pem")));
    }
    static FtpTestServer &Server() { return *shared().server; }

    CliResult Add(const QString &name, const QStringList &extra = {}, const QStringList &env = {})
    {
        return Cli(QStringList{QStringLiteral("ftp-account"), QStringLiteral("add"), QStringLiteral("--host"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(Server().Port()),
                               QStringLiteral("--user"), Server().User()}
                       + extra + QStringList{QStringLiteral("--"), name},
                   env);
    }
    TOptions Saved()
    {
        Folders::SetDataFolderOverride(DataFolder());
        TOptions o;
        EXPECT_TRUE(LoadOptions(o, OptionsFilePath()));
        return o;
    }
    QString PasswordEnv() const { return QStringLiteral("QV_FTP_PASSWORD=") + Server().Password(); }
};

TEST_F(CliFtpTest, AccountsGetIdsThatAreNeverGivenOutTwiceAndListWithoutPasswords)
{
    const QString odd = QStringLiteral("-Büro Server");
    for (const QString &name : {QStringLiteral("One"), QStringLiteral("Two"), odd}) {
        const CliResult r = Add(name, {}, {PasswordEnv()});
        ASSERT_EQ(r.exitCode, 0) << r;
    }
    EXPECT_EQ(Add(QStringLiteral("Two"), {QStringLiteral("--ftps"), QStringLiteral("--active")}).out,
              QStringLiteral("4\n"));
    CliResult removed = Cli({QStringLiteral("ftp-account"), QStringLiteral("remove"), QStringLiteral("4")});
    ASSERT_EQ(removed.exitCode, 0) << removed;
    removed = Cli({QStringLiteral("ftp-account"), QStringLiteral("remove"), QStringLiteral("2")});
    ASSERT_EQ(removed.exitCode, 0) << removed;
    const CliResult added = Add(QStringLiteral("Five"), {QStringLiteral("--password"), QStringLiteral("from the line")},
                                {PasswordEnv()});
    ASSERT_EQ(added.exitCode, 0) << added;
    EXPECT_EQ(added.out, QStringLiteral("5\n"));

    const CliResult list = Cli({QStringLiteral("ftp-account"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list;
    const QString port = QString::number(Server().Port());
    EXPECT_EQ(list.OutLines(), (QStringList{QStringLiteral("1\tOne\t127.0.0.1\t%1\tqvuser\tFTP").arg(port),
                                            QStringLiteral("3\t%2\t127.0.0.1\t%1\tqvuser\tFTP").arg(port, odd),
                                            QStringLiteral("5\tFive\t127.0.0.1\t%1\tqvuser\tFTP").arg(port)}));
    EXPECT_FALSE(list.out.contains(Server().Password()));
    EXPECT_FALSE(list.out.contains(QStringLiteral("from the line")));
    EXPECT_FALSE(Cli({QStringLiteral("options")}).out.contains(Server().Password()));

    const TOptions o = Saved();
    EXPECT_EQ(o.LastFTPAccountID, 5);
    ASSERT_EQ(o.FTPAccounts.size(), 3);
    EXPECT_EQ(o.FTPAccounts[0].Password, Server().Password()) << "taken from QV_FTP_PASSWORD";
    EXPECT_EQ(o.FTPAccounts[2].Password, QStringLiteral("from the line")) << "--password wins";
    EXPECT_TRUE(o.FTPAccounts[0].PassiveMode);
}

TEST_F(CliFtpTest, WrongArgumentsAreRefusedWithTheirReasons)
{
    ASSERT_EQ(Add(QStringLiteral("Kept")).exitCode, 0);
    struct Case {
        const char *name;
        QStringList args;
        const char *message;
    };
    const Case cases[] = {
        {"no name", {"ftp-account", "add", "--host", "h"}, "Please specify FTP Account Name"},
        {"a blank name", {"ftp-account", "add", "  ", "--host", "h"}, "Please specify FTP Account Name"},
        {"no host", {"ftp-account", "add", "Site"}, "Please specify FTP Host"},
        {"a bad port", {"ftp-account", "add", "Site", "--host", "h", "--port", "99999"},
         "Please specify a port number from 1 to 65535"},
        {"an unknown option", {"ftp-account", "add", "Site", "--host", "h", "--sftp"}, "Unknown option --sftp"},
        {"an unknown ID", {"ftp-account", "remove", "7"}, "There is no FTP account with the ID \"7\""},
        {"an ID that is no number", {"ftp-account", "test", "one"}, "There is no FTP account with the ID \"one\""},
        {"no word", {"ftp-account"}, "needs one of: add, list, remove, test"},
        {"an unknown word", {"ftp-account", "rename", "1"}, "Unknown word \"rename\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 64) << r;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r;
    }
    EXPECT_EQ(Saved().FTPAccounts.size(), 1);
}

TEST_F(CliFtpTest, TestSaysWhetherTheAccountConnects)
{
    ReservedPort dead;
    ASSERT_EQ(Add(QStringLiteral("Plain"), {}, {PasswordEnv()}).exitCode, 0);
    ASSERT_EQ(Add(QStringLiteral("Secure"), {QStringLiteral("--ftps")}, {PasswordEnv()}).exitCode, 0);
    ASSERT_EQ(Add(QStringLiteral("Wrong"), {QStringLiteral("--password"), QStringLiteral("typo-pässword")}).exitCode, 0);
    ASSERT_EQ(Cli({QStringLiteral("ftp-account"), QStringLiteral("add"), QStringLiteral("Gone"), QStringLiteral("--host"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(dead.port())})
                  .exitCode,
              0);
    for (const char *id : {"1", "2"}) {
        const CliResult r = Cli({QStringLiteral("ftp-account"), QStringLiteral("test"), QString::fromUtf8(id)});
        EXPECT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(r.out, QStringLiteral("Successfully tested.\n"));
    }
    const CliResult wrong = Cli({QStringLiteral("ftp-account"), QStringLiteral("test"), QStringLiteral("3")});
    EXPECT_EQ(wrong.exitCode, 1) << wrong;
    EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("Connection failed: "))) << wrong;
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("refused the login"))) << wrong;
    EXPECT_FALSE(wrong.err.contains(QStringLiteral("pässword"))) << wrong;
    EXPECT_TRUE(wrong.out.isEmpty());
    const CliResult gone = Cli({QStringLiteral("ftp-account"), QStringLiteral("test"), QStringLiteral("4")});
    EXPECT_EQ(gone.exitCode, 1) << gone;
    EXPECT_TRUE(gone.err.contains(QStringLiteral("Couldn't connect"))) << gone;
}

TEST_F(CliFtpTest, CreateToFtpStoresTheAccountAndTheSubfolder)
{
    ASSERT_EQ(Add(QStringLiteral("Home"), {}, {PasswordEnv()}).exitCode, 0);
    const QString src = Dir(QStringLiteral("Docs"));
    Write(src + QStringLiteral("/a.txt"), "alpha");
    struct Case {
        const char *name, *to, *subfolder;
    };
    const Case cases[] = {
        {"J sub", "1:/backups/Lap top", "/backups/Lap top"},
        {"J root", "1", "/"},
        {"J colon", "1:", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli({QStringLiteral("create"), QString::fromUtf8(c.name), QStringLiteral("--source"), src,
                                 QStringLiteral("--to-ftp"), QString::fromUtf8(c.to)});
        ASSERT_EQ(r.exitCode, 0) << r;
    }
    const std::unique_ptr<JobsList> jobs = LoadJobs();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *job = qobject_cast<TJob_FilesAndFolders *>(jobs->Find(QString::fromUtf8(c.name)));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->DestinationSettings.DestinationType, dtFTP);
        EXPECT_EQ(job->DestinationSettings.FTP.AccountID, 1);
        EXPECT_EQ(job->DestinationSettings.FTP.Subfolder, QString::fromUtf8(c.subfolder));
    }

    struct Refused {
        const char *name;
        QStringList extra;
        const char *message;
    };
    const Refused refused[] = {
        {"an account that does not exist", {"--to-ftp", "9:/x"}, "There is no FTP account with the ID 9"},
        {"a backslash", {"--to-ftp", "1:\\x"}, "The path cannot contain the \\ character."},
        {"no ID", {"--to-ftp", ":/x"}, "needs an account ID"},
        {"two destinations", {"--to-ftp", "1", "--to", "/tmp"}, "cannot be used together"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli(QStringList{QStringLiteral("create"), QStringLiteral("Refused"), QStringLiteral("--source"),
                                            src} + c.extra);
        EXPECT_EQ(r.exitCode, 64) << r;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r;
    }
    EXPECT_EQ(LoadJobs()->Find(QStringLiteral("Refused")), nullptr);
}

TEST_F(CliFtpTest, AccountsAndOptionsAreNotChangedWhileAnotherInstanceKeepsThem)
{
    ASSERT_EQ(Add(QStringLiteral("Before")).exitCode, 0);
    std::unique_ptr<CliProcess> scheduler = StartCli({QStringLiteral("run")});
    ASSERT_TRUE(scheduler->WaitForErr("The scheduler runs")) << scheduler->Finish();
    const QList<QStringList> changes = {
        {QStringLiteral("ftp-account"), QStringLiteral("add"), QStringLiteral("During"), QStringLiteral("--host"),
         QStringLiteral("h")},
        {QStringLiteral("ftp-account"), QStringLiteral("remove"), QStringLiteral("1")},
        {QStringLiteral("options"), QStringLiteral("set"), QStringLiteral("Logging.MaxNumberOfLogsForEachJob=3")},
    };
    for (const QStringList &args : changes) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_TRUE(r.err.contains(QStringLiteral("keeps the jobs list open"))) << r;
    }
    // Reading is fine meanwhile.
    EXPECT_EQ(Cli({QStringLiteral("ftp-account"), QStringLiteral("list")}).exitCode, 0);
    scheduler->Signal(SIGINT);
    EXPECT_EQ(scheduler->Finish().exitCode, 0);
    const TOptions o = Saved();
    ASSERT_EQ(o.FTPAccounts.size(), 1);
    EXPECT_EQ(o.FTPAccounts[0].AccName, QStringLiteral("Before"));
    EXPECT_EQ(o.Logging.MaxNumberOfLogsForEachJob, 20);
}

} // namespace

// A computer without a desktop backs up to an FTPS server and restores from
// it, every step a command; removing the job removes its backups there.
TEST_F(CliFtpTest, BackupPointsAndRestoreThroughAnFtpsAccount)
{
    const QString src = Dir(QStringLiteral("Docs"));
    Write(src + QStringLiteral("/a b.txt"), "first");
    Write(src + QStringLiteral("/-dash/Grüße.txt"), "second");
    const CliResult added = Add(QStringLiteral("Home NAS"), {QStringLiteral("--ftps")}, {PasswordEnv()});
    ASSERT_EQ(added.exitCode, 0) << added;
    const QString id = added.out.trimmed();
    CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Docs"), QStringLiteral("--source"), src,
                       QStringLiteral("--to-ftp"), id + QStringLiteral(":/cli backups")});
    ASSERT_EQ(r.exitCode, 0) << r;
    r = Cli({QStringLiteral("backup"), QStringLiteral("Docs")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Backup job \"Docs\" is finished. Files copied: 2."))) << r;
    const QString set = Server().Home() + QStringLiteral("/cli backups/Docs");
    EXPECT_TRUE(QFileInfo(set).isDir());
    EXPECT_TRUE(QFileInfo::exists(set + QStringLiteral(".qvj")));

    Write(src + QStringLiteral("/a b.txt"), "first, changed");
    QFile(src + QStringLiteral("/a b.txt"))
        .setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    m_clock->NextSecond();
    r = Cli({QStringLiteral("backup"), QStringLiteral("Docs")});
    ASSERT_EQ(r.exitCode, 0) << r;

    r = Cli({QStringLiteral("points"), QStringLiteral("Docs")});
    ASSERT_EQ(r.exitCode, 0) << r;
    const QStringList points = r.OutLines();
    ASSERT_EQ(points.size(), 2) << r;
    EXPECT_TRUE(points[0].endsWith(QStringLiteral("(Full)"))) << r;
    EXPECT_TRUE(points[1].endsWith(QStringLiteral("(Incremental)"))) << r;

    const struct {
        QStringList which;
        const char *a;
    } restores[] = {{{QStringLiteral("--point"), QStringLiteral("1")}, "first"},
                    {{QStringLiteral("--latest")}, "first, changed"}};
    int n = 0;
    for (const auto &c : restores) {
        SCOPED_TRACE(c.a);
        const QString out = Dir(QStringLiteral("restored%1").arg(++n));
        m_clock->NextSecond();
        r = Cli(QStringList{QStringLiteral("restore"), QStringLiteral("Docs")} + c.which
                + QStringList{QStringLiteral("--to"), out});
        ASSERT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(TestEnv::ReadFile(out + QStringLiteral("/Docs/a b.txt")), QByteArray(c.a));
        EXPECT_EQ(TestEnv::ReadFile(out + QStringLiteral("/Docs/-dash/Grüße.txt")), QByteArray("second"));
    }

    r = Cli({QStringLiteral("remove"), QStringLiteral("Docs")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_FALSE(QFileInfo::exists(set));
    EXPECT_FALSE(QFileInfo::exists(set + QStringLiteral(".qvj")));
}

// The options' proxy carries a job's whole conversation with the server:
// one backup and its restore through each kind, and nothing gets through
// when the proxy refuses the password.
TEST_F(CliFtpTest, BackupAndRestoreThroughEachProxyKind)
{
    const struct {
        const char *kind;
        const char *prType;
        int port;
        QString user, password;
        bool ftps;
    } proxies[] = {
        {"SOCKS 5", "2", shared().socks.Port(), shared().socks.User(), shared().socks.Password(), false},
        {"HTTP CONNECT", "0", shared().http.Port(), shared().http.User(), shared().http.Password(), true},
    };
    const QString src = Dir(QStringLiteral("Docs"));
    Write(src + QStringLiteral("/a b.txt"), "through the proxy");
    Write(src + QStringLiteral("/big.bin"), QByteArray(3 << 20, 'x'));
    int n = 0;
    for (const auto &p : proxies) {
        SCOPED_TRACE(p.kind);
        const QString job = QStringLiteral("Via%1").arg(++n);
        const CliResult added =
            Add(QStringLiteral("Account %1").arg(n), p.ftps ? QStringList{QStringLiteral("--ftps")} : QStringList{},
                {PasswordEnv()});
        ASSERT_EQ(added.exitCode, 0) << added;
        CliResult r = Cli({QStringLiteral("create"), job, QStringLiteral("--source"), src, QStringLiteral("--to-ftp"),
                           added.out.trimmed() + QStringLiteral(":/proxied")});
        ASSERT_EQ(r.exitCode, 0) << r;
        const QStringList proxyOptions = {QStringLiteral("options"), QStringLiteral("set"),
                                          QStringLiteral("Proxy.Enabled=true"),
                                          QStringLiteral("Proxy.PrType=") + QString::fromLatin1(p.prType),
                                          QStringLiteral("Proxy.Host=127.0.0.1"),
                                          QStringLiteral("Proxy.Port=") + QString::number(p.port),
                                          QStringLiteral("Proxy.Username=") + p.user, QStringLiteral("Proxy.Password")};

        // A wrong proxy password: the run cannot connect.
        r = Cli(proxyOptions, {QStringLiteral("QV_PROXY_PASSWORD=wrong")});
        ASSERT_EQ(r.exitCode, 0) << r;
        m_clock->NextSecond();
        r = Cli({QStringLiteral("backup"), job});
        EXPECT_EQ(r.exitCode, 3) << r;
        EXPECT_FALSE(QFileInfo::exists(Server().Home() + QStringLiteral("/proxied/") + job));

        r = Cli(proxyOptions, {QStringLiteral("QV_PROXY_PASSWORD=") + p.password});
        ASSERT_EQ(r.exitCode, 0) << r;
        m_clock->NextSecond();
        r = Cli({QStringLiteral("backup"), job});
        ASSERT_EQ(r.exitCode, 0) << r;
        const QString out = Dir(QStringLiteral("out%1").arg(n));
        m_clock->NextSecond();
        r = Cli({QStringLiteral("restore"), job, QStringLiteral("--latest"), QStringLiteral("--to"), out});
        ASSERT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(TestEnv::ReadFile(out + QStringLiteral("/Docs/a b.txt")), QByteArray("through the proxy"));
        EXPECT_TRUE(TestEnv::ReadFile(out + QStringLiteral("/Docs/big.bin")) == QByteArray(3 << 20, 'x'));
    }
    EXPECT_TRUE(shared().http.Log().contains(QStringLiteral("CONNECT"))) << shared().http.Log().toStdString();
}
