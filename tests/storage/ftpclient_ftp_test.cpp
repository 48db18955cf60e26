// The FTP client against real servers on loopback (pyftpdlib, tinyproxy,
// microsocks), started once for this program: every operation on plain FTP
// and FTPS, passive and active; the MLSD and both LIST paths; uploads that
// never show a partial file; cancel; the error texts a user gets; proxies;
// a server that goes away in the middle of a transfer.
#include "net/proxy.h"
#include "net/tlstrust.h"
#include "platform/folders.h"
#include "servers/ftp_server.h"
#include "servers/loopbackserver.h"
#include "servers/proxy_servers.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "storage/ftpclient.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray RandomBytes(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 v = gen.generate();
        memcpy(data.data() + i, &v, 4);
    }
    return data;
}

bool LibcurlBreaksActiveFtps()
{
    const curl_version_info_data *v = curl_version_info(CURLVERSION_NOW);
    return v->version_num >= 0x075700 && v->version_num < 0x080000;
}

// Names in a local folder, leftovers of temporary uploads included.
QStringList NamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int Logins(const FtpTestServer &server)
{
    return server.Log().count(QStringLiteral("logged in"));
}

struct Servers {
    TestCa ca;
    std::unique_ptr<FtpTestServer> main, listUnix, listDos, selfSigned, noReplace, noRename, dying;
    SocksProxy socks;
    HttpConnectProxy http;
    QString error;

    bool Start()
    {
        if (!ca.Create(TestEnv::Root() + QStringLiteral("/ftp-ca"), &error))
            return false;
        main = std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::TrustedCertificate}, &ca);
        listUnix = std::make_unique<FtpTestServer>(FtpTestServer::Options{.mlsd = false});
        listDos = std::make_unique<FtpTestServer>(FtpTestServer::Options{.mlsd = false, .dosList = true});
        selfSigned =
            std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::SelfSignedCertificate}, &ca);
        noReplace = std::make_unique<FtpTestServer>(FtpTestServer::Options{.renameNoReplace = true});
        noRename = std::make_unique<FtpTestServer>(FtpTestServer::Options{.noRename = true});
        dying = std::make_unique<FtpTestServer>(FtpTestServer::Options{});
        for (FtpTestServer *s : {main.get(), listUnix.get(), listDos.get(), selfSigned.get(), noReplace.get(),
                                 noRename.get(), dying.get()}) {
            if (!s->Start(&error))
                return false;
        }
        return socks.Start(&error) && http.Start(&error);
    }
};

Servers *g_servers = nullptr;
QString g_startError;

class FtpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!g_servers) {
            g_servers = new Servers;
            if (!g_servers->Start())
                g_startError = g_servers->error;
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(g_startError.isEmpty()) << g_startError.toStdString();
        m_data = TestEnv::Root() + QStringLiteral("/data-%1").arg(++s_count);
        QDir().mkpath(m_data);
        Folders::SetDataFolderOverride(m_data);
        // The user trusts the test CA, as a user trusts a home server.
        ASSERT_TRUE(QFile::copy(g_servers->ca.CaPath(), TlsTrust::UserCertificatesPath()));
        m_local = m_data + QStringLiteral("/local");
        QDir().mkpath(m_local);
    }
    void TearDown() override { Folders::SetDataFolderOverride(QString()); }

    static FtpConnectionSettings SettingsFor(const FtpTestServer &s, bool ftps = false, bool passive = true)
    {
        FtpConnectionSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = s.Port();
        c.username = s.User();
        c.password = s.Password();
        c.ftps = ftps;
        c.passive = passive;
        return c;
    }

    QString LocalFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_local + QLatin1Char('/') + name;
        TestEnv::WriteFile(path, data);
        return path;
    }

    static FtpError ErrorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const FtpError &e) {
            return e;
        }
        ADD_FAILURE() << "no FtpError";
        return FtpError(FtpError::Refused, QString());
    }

    QString m_data;
    QString m_local;
    static inline int s_count = 0;
};

struct Mode {
    const char *name;
    bool ftps;
    bool passive;
};

class FtpClientModes : public FtpClientTest, public ::testing::WithParamInterface<Mode> {};

} // namespace

TEST_P(FtpClientModes, EveryOperationOnOneReusedConnection)
{
    const Mode mode = GetParam();
    FtpTestServer &server = *g_servers->main;
    FtpClient ftp(SettingsFor(server, mode.ftps, mode.passive));
    if (mode.ftps && !mode.passive && LibcurlBreaksActiveFtps()) {
        // This libcurl hangs in the TLS handshake of an active data
        // connection: the client says so instead of hanging.
        const FtpError e = ErrorOf([&] { ftp.Connect(); });
        EXPECT_EQ(e.kind(), FtpError::Unsupported) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("passive mode"))) << e.message().toStdString();
        return;
    }
    const int loginsBefore = Logins(server);
    ftp.Connect();
    EXPECT_TRUE(ftp.IsConnected());
    EXPECT_TRUE(ftp.UsesMlsd());

    const QString top = QStringLiteral("/ops %1").arg(QString::fromLatin1(mode.name));
    const QString folder = top + QStringLiteral("/a b/Grüße");
    ftp.MakePath(folder);
    ASSERT_TRUE(QFileInfo(server.Home() + folder).isDir());
    ftp.MakePath(folder); // exists: fine

    // Upload with progress; a second upload replaces the file.
    const QByteArray first = RandomBytes(300 * 1024 + 7, 1);
    qint64 lastDone = -1, lastTotal = -1;
    FtpTransferControl control;
    control.progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    };
    const QString remote = folder + QStringLiteral("/Ünïcode file.bin");
    ftp.UploadFile(LocalFile(QStringLiteral("first.bin"), first), remote, control);
    EXPECT_EQ(TestEnv::ReadFile(server.Home() + remote), first);
    EXPECT_EQ(lastDone, first.size());
    EXPECT_EQ(lastTotal, first.size());
    const QByteArray second = RandomBytes(1000, 2);
    ftp.UploadFile(LocalFile(QStringLiteral("second.bin"), second), remote);
    EXPECT_EQ(TestEnv::ReadFile(server.Home() + remote), second);
    EXPECT_EQ(NamesIn(server.Home() + folder), QStringList{QStringLiteral("Ünïcode file.bin")});

    // A name with a leading dash and one with an empty file.
    const QString dash = top + QStringLiteral("/-dash -n.txt");
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    ftp.Upload(empty, 0, dash);
    EXPECT_TRUE(QFileInfo(server.Home() + dash).isFile());
    EXPECT_EQ(QFileInfo(server.Home() + dash).size(), 0);

    // Stat and list.
    std::optional<FtpEntry> e = ftp.Stat(remote);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, FtpEntry::File);
    EXPECT_EQ(e->size, second.size());
    EXPECT_EQ(e->name, QStringLiteral("Ünïcode file.bin"));
    e = ftp.Stat(top + QStringLiteral("/a b"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isFolder());
    EXPECT_FALSE(ftp.Stat(top + QStringLiteral("/missing")));
    EXPECT_FALSE(ftp.Stat(top + QStringLiteral("/missing/deeper/file")));
    EXPECT_TRUE(ftp.Exists(dash));
    const QList<FtpEntry> entries = ftp.List(top);
    QStringList names;
    for (const FtpEntry &x : entries)
        names << x.name + (x.isFolder() ? QStringLiteral("/") : QString());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("-dash -n.txt"), QStringLiteral("a b/")}));
    // All of that on one login. (A refused transfer, below, makes libcurl
    // close the connection; the next operation logs in again.)
    EXPECT_EQ(Logins(server) - loginsBefore, 1) << server.Log().right(3000).toStdString();
    EXPECT_EQ(ErrorOf([&] { ftp.List(top + QStringLiteral("/missing")); }).kind(), FtpError::NotFound);

    // Download to a file and to a device.
    const QString local = m_local + QStringLiteral("/down/loaded.bin");
    QDir().mkpath(m_local + QStringLiteral("/down"));
    ftp.DownloadFile(remote, local);
    EXPECT_EQ(TestEnv::ReadFile(local), second);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    ftp.Download(remote, sink);
    EXPECT_EQ(sink.data(), second);
    const FtpError missing = ErrorOf([&] { ftp.DownloadFile(top + QStringLiteral("/nope.bin"), local); });
    EXPECT_EQ(missing.kind(), FtpError::NotFound) << missing.message().toStdString();
    EXPECT_EQ(TestEnv::ReadFile(local), second); // untouched

    // Rename: files and folders; never onto an existing entry.
    const QString renamed = top + QStringLiteral("/renamed file.bin");
    ftp.Rename(remote, renamed);
    EXPECT_FALSE(QFile::exists(server.Home() + remote));
    EXPECT_EQ(TestEnv::ReadFile(server.Home() + renamed), second);
    EXPECT_EQ(ErrorOf([&] { ftp.Rename(renamed, dash); }).kind(), FtpError::AlreadyExists);
    EXPECT_EQ(ErrorOf([&] { ftp.Rename(remote, top + QStringLiteral("/x")); }).kind(), FtpError::NotFound);
    ftp.Rename(top + QStringLiteral("/a b"), top + QStringLiteral("/c d"));
    EXPECT_TRUE(QFileInfo(server.Home() + top + QStringLiteral("/c d/Grüße")).isDir());

    // A file in the way of a folder.
    const FtpError inTheWay = ErrorOf([&] { ftp.MakePath(renamed + QStringLiteral("/sub")); });
    EXPECT_EQ(inTheWay.kind(), FtpError::Refused);

    // Deletes: the server's reply is in the message.
    const FtpError notEmpty = ErrorOf([&] { ftp.RemoveEmptyFolder(top + QStringLiteral("/c d")); });
    EXPECT_EQ(notEmpty.kind(), FtpError::Refused);
    EXPECT_TRUE(notEmpty.message().contains(QStringLiteral("550"))) << notEmpty.message().toStdString();
    ftp.RemoveFile(renamed);
    EXPECT_FALSE(QFile::exists(server.Home() + renamed));
    EXPECT_EQ(ErrorOf([&] { ftp.RemoveFile(renamed); }).kind(), FtpError::NotFound);
    ftp.RemoveEmptyFolder(top + QStringLiteral("/c d/Grüße"));
    EXPECT_FALSE(QFile::exists(server.Home() + top + QStringLiteral("/c d/Grüße")));
    EXPECT_EQ(ErrorOf([&] { ftp.RemoveEmptyFolder(top + QStringLiteral("/c d/Grüße")); }).kind(), FtpError::NotFound);
    ftp.MakePath(top + QStringLiteral("/c d/x/y/z"));
    LocalFile(QStringLiteral("z.txt"), "z");
    ftp.UploadFile(m_local + QStringLiteral("/z.txt"), top + QStringLiteral("/c d/x/y/z/z.txt"));
    ftp.RemoveTree(top);
    EXPECT_FALSE(QFile::exists(server.Home() + top));
    EXPECT_EQ(ErrorOf([&] { ftp.RemoveTree(top); }).kind(), FtpError::NotFound);

    ftp.Disconnect();
    EXPECT_FALSE(ftp.IsConnected());
    // The next operation logs in again by itself.
    EXPECT_FALSE(ftp.List(QStringLiteral("/")).isEmpty());
    EXPECT_TRUE(ftp.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(, FtpClientModes,
                         ::testing::Values(Mode{"FtpPassive", false, true}, Mode{"FtpActive", false, false},
                                           Mode{"FtpsPassive", true, true}, Mode{"FtpsActive", true, false}),
                         [](const ::testing::TestParamInfo<Mode> &info) { return std::string(info.param.name); });

TEST_F(FtpClientTest, ListsThroughMlsdUnixListAndDosList)
{
    struct Case {
        const char *what;
        FtpTestServer *server;
        bool mlsd;
    };
    const Case cases[] = {
        {"MLSD", g_servers->main.get(), true},
        {"Unix LIST", g_servers->listUnix.get(), false},
        {"MS-DOS LIST", g_servers->listDos.get(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString home = c.server->Home() + QStringLiteral("/listing");
        QDir().mkpath(home + QStringLiteral("/sub dir/inner"));
        for (const char *name : {"plain.txt", "with space.txt", "ünï €.txt", " lead.txt", "-dash", "a -> b"})
            TestEnv::WriteFile(home + QLatin1Char('/') + QString::fromUtf8(name), "12345");
        TestEnv::WriteFile(home + QStringLiteral("/sub dir/inner/deep.txt"), "x");

        FtpClient ftp(SettingsFor(*c.server));
        ftp.Connect();
        EXPECT_EQ(ftp.UsesMlsd(), c.mlsd);
        QStringList names;
        for (const FtpEntry &e : ftp.List(QStringLiteral("/listing"))) {
            names << e.name + (e.isFolder() ? QStringLiteral("/") : QString());
            if (!e.isFolder()) {
                EXPECT_EQ(e.size, 5) << e.name.toStdString();
            }
            EXPECT_TRUE(e.modified.isValid()) << e.name.toStdString();
        }
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral(" lead.txt"), QStringLiteral("-dash"), QStringLiteral("a -> b"),
                                      QStringLiteral("plain.txt"), QStringLiteral("sub dir/"),
                                      QStringLiteral("with space.txt"), QStringLiteral("ünï €.txt")}));
        // Stat without MLST goes through the listing of the parent.
        const std::optional<FtpEntry> e = ftp.Stat(QStringLiteral("/listing/ünï €.txt"));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->size, 5);
        EXPECT_TRUE(ftp.Stat(QStringLiteral("/listing/sub dir"))->isFolder());
        EXPECT_FALSE(ftp.Stat(QStringLiteral("/listing/nothing")));
        EXPECT_FALSE(ftp.Stat(QStringLiteral("/listing/no/thing")));
        ftp.RemoveTree(QStringLiteral("/listing"));
        EXPECT_FALSE(QFile::exists(home));
    }
}

TEST_F(FtpClientTest, RemoveTreeDeletesLinksButNeverWhatTheyPointTo)
{
    for (FtpTestServer *server : {g_servers->main.get(), g_servers->listUnix.get()}) {
        SCOPED_TRACE(server->Port());
        const QString home = server->Home();
        QDir().mkpath(home + QStringLiteral("/keep"));
        TestEnv::WriteFile(home + QStringLiteral("/keep/precious.txt"), "keep me");
        QDir().mkpath(home + QStringLiteral("/tree/sub"));
        TestEnv::WriteFile(home + QStringLiteral("/tree/sub/a.txt"), "a");
        // The server's MLSD follows links and shows this one as a folder.
        ASSERT_TRUE(QFile::link(QStringLiteral("../keep"), home + QStringLiteral("/tree/folder link")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../keep/precious.txt"), home + QStringLiteral("/tree/file link")));
        FtpClient ftp(SettingsFor(*server));
        ftp.RemoveTree(QStringLiteral("/tree"));
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/tree")));
        EXPECT_EQ(TestEnv::ReadFile(home + QStringLiteral("/keep/precious.txt")), "keep me");
    }
}

TEST_F(FtpClientTest, AnUploadNeverShowsAPartialFileUnderItsName)
{
    FtpTestServer &server = *g_servers->main;
    QDir().mkpath(server.Home() + QStringLiteral("/partial"));
    TestEnv::WriteFile(server.Home() + QStringLiteral("/partial/existing.bin"), "the old copy");
    const QString big = LocalFile(QStringLiteral("big.bin"), RandomBytes(24 * 1024 * 1024, 3));
    for (const bool ftps : {false, true}) {
        for (const char *name : {"existing.bin", "new.bin"}) {
            SCOPED_TRACE(std::string(name) + (ftps ? " over FTPS" : " over FTP"));
            FtpClient ftp(SettingsFor(server, ftps));
            std::atomic<qint32> cancel{0};
            bool sawTemporary = false;
            FtpTransferControl control;
            control.cancel = &cancel;
            control.progress = [&](qint64 done, qint64) {
                if (done > 2 * 1024 * 1024 && cancel.load() == 0) {
                    // The data is on its way, under another name.
                    sawTemporary = !QFileInfo::exists(server.Home() + QStringLiteral("/partial/new.bin"))
                                   && NamesIn(server.Home() + QStringLiteral("/partial"))
                                          .contains(FtpClient::TempNamePrefix() + QString::fromLatin1(name));
                    cancel = 1;
                }
            };
            const FtpError e =
                ErrorOf([&] { ftp.UploadFile(big, QStringLiteral("/partial/") + QString::fromLatin1(name), control); });
            EXPECT_EQ(e.kind(), FtpError::Cancelled) << e.message().toStdString();
            EXPECT_TRUE(sawTemporary);
            EXPECT_EQ(NamesIn(server.Home() + QStringLiteral("/partial")), QStringList{QStringLiteral("existing.bin")});
            EXPECT_EQ(TestEnv::ReadFile(server.Home() + QStringLiteral("/partial/existing.bin")), "the old copy");
            // The session goes on after a cancel.
            ftp.UploadFile(LocalFile(QStringLiteral("small.txt"), "small"), QStringLiteral("/partial/small.txt"));
            EXPECT_EQ(TestEnv::ReadFile(server.Home() + QStringLiteral("/partial/small.txt")), "small");
            ftp.RemoveFile(QStringLiteral("/partial/small.txt"));
        }
    }
}

TEST_F(FtpClientTest, ACancelledDownloadLeavesTheLocalFileAsItWas)
{
    FtpTestServer &server = *g_servers->main;
    TestEnv::WriteFile(server.Home() + QStringLiteral("/download-me.bin"), RandomBytes(24 * 1024 * 1024, 4));
    const QString local = LocalFile(QStringLiteral("target.bin"), "local copy");
    FtpClient ftp(SettingsFor(server, true));
    std::atomic<qint32> cancel{0};
    FtpTransferControl control;
    control.cancel = &cancel;
    qint64 lastTotal = 0;
    control.progress = [&](qint64 done, qint64 total) {
        // 0 until the server has told the size.
        if (total != 0)
            lastTotal = total;
        if (done > 1024 * 1024)
            cancel = 1;
    };
    EXPECT_EQ(ErrorOf([&] { ftp.DownloadFile(QStringLiteral("/download-me.bin"), local, control); }).kind(),
              FtpError::Cancelled);
    EXPECT_EQ(lastTotal, 24 * 1024 * 1024);
    EXPECT_EQ(TestEnv::ReadFile(local), "local copy");
    EXPECT_EQ(NamesIn(m_local), QStringList{QStringLiteral("target.bin")});
}

TEST_F(FtpClientTest, ReplacesOnServersThatRefuseToRenameOntoAFileOrKnowNoRename)
{
    for (FtpTestServer *server : {g_servers->noReplace.get(), g_servers->noRename.get()}) {
        SCOPED_TRACE(server == g_servers->noReplace.get() ? "RNTO refuses an existing target" : "no RNFR");
        FtpClient ftp(SettingsFor(*server));
        ftp.UploadFile(LocalFile(QStringLiteral("v1.txt"), "version 1"), QStringLiteral("/target.txt"));
        ftp.UploadFile(LocalFile(QStringLiteral("v2.txt"), "version 2"), QStringLiteral("/target.txt"));
        EXPECT_EQ(TestEnv::ReadFile(server->Home() + QStringLiteral("/target.txt")), "version 2");
        EXPECT_EQ(NamesIn(server->Home()), QStringList{QStringLiteral("target.txt")});
    }
}

TEST_F(FtpClientTest, ErrorsNameWhatFailedAndNeverThePassword)
{
    FtpTestServer &server = *g_servers->main;
    struct Case {
        const char *what;
        FtpConnectionSettings settings;
        FtpError::Kind kind;
        QStringList mustContain;
    };
    FtpConnectionSettings wrong = SettingsFor(server);
    wrong.password = QStringLiteral("not-the-password");
    FtpConnectionSettings wrongTls = SettingsFor(server, true);
    wrongTls.password = QStringLiteral("not-the-password");
    ReservedPort closed; // bound, never listening
    FtpConnectionSettings dead = SettingsFor(server);
    dead.port = closed.port();
    FtpConnectionSettings untrusted = SettingsFor(*g_servers->selfSigned, true);
    const Case cases[] = {
        {"wrong password", wrong, FtpError::Login,
         {QStringLiteral("530"), server.User(), QStringLiteral("127.0.0.1")}},
        {"wrong password over TLS", wrongTls, FtpError::Login, {QStringLiteral("530"), server.User()}},
        {"nothing listens on the port", dead, FtpError::Connection,
         {QStringLiteral("127.0.0.1"), QString::number(closed.port())}},
        {"a certificate nobody trusts", untrusted, FtpError::Certificate,
         {QStringLiteral("The certificate of 127.0.0.1 could not be verified"), TlsTrust::UserCertificatesPath()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpClient ftp(c.settings);
        const FtpError e = ErrorOf([&] { ftp.Connect(); });
        EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        for (const QString &text : c.mustContain) {
            EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString() << " lacks " << text.toStdString();
        }
        EXPECT_FALSE(e.message().contains(c.settings.password)) << e.message().toStdString();
        EXPECT_FALSE(ftp.IsConnected());
    }
    // Without the user's certificate file, the CA-signed server is not trusted either.
    QFile::remove(TlsTrust::UserCertificatesPath());
    FtpClient ftp(SettingsFor(server, true));
    EXPECT_EQ(ErrorOf([&] { ftp.Connect(); }).kind(), FtpError::Certificate);
    // A name that FTP cannot carry is refused before anything is sent.
    FtpClient plain(SettingsFor(server));
    EXPECT_EQ(ErrorOf([&] { plain.MakePath(QStringLiteral("/bad\nname")); }).kind(), FtpError::NameRefused);
}

TEST_F(FtpClientTest, WorksThroughSocks5AndHttpConnectProxiesWithCredentials)
{
    FtpTestServer &server = *g_servers->main;
    struct Case {
        const char *what;
        ProxySetting::Kind kind;
        int port;
        QString user, password;
    };
    const Case cases[] = {
        {"SOCKS 5", ProxySetting::Socks5, g_servers->socks.Port(), g_servers->socks.User(), g_servers->socks.Password()},
        {"HTTP CONNECT", ProxySetting::Http, g_servers->http.Port(), g_servers->http.User(), g_servers->http.Password()},
    };
    const QByteArray data = RandomBytes(200 * 1024, 5);
    const QString local = LocalFile(QStringLiteral("via.bin"), data);
    for (const Case &c : cases) {
        for (const bool ftps : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ftps ? " FTPS" : " FTP"));
            FtpConnectionSettings s = SettingsFor(server, ftps);
            s.proxy.kind = c.kind;
            s.proxy.host = QStringLiteral("127.0.0.1");
            s.proxy.port = c.port;
            s.proxy.username = c.user;
            s.proxy.password = c.password;
            FtpClient ftp(s);
            const QString remote = QStringLiteral("/via proxy/%1 %2.bin").arg(QString::fromLatin1(c.what)).arg(ftps);
            ftp.MakePath(QStringLiteral("/via proxy"));
            ftp.UploadFile(local, remote);
            const QByteArray arrived = TestEnv::ReadFile(server.Home() + remote);
            EXPECT_EQ(arrived.size(), data.size());
            EXPECT_TRUE(arrived == data);
            QBuffer back;
            back.open(QIODevice::WriteOnly);
            ftp.Download(remote, back);
            EXPECT_EQ(back.data().size(), data.size());
            EXPECT_TRUE(back.data() == data);
            EXPECT_FALSE(ftp.List(QStringLiteral("/via proxy")).isEmpty());

            // The proxy wants its password: without it nothing gets through,
            // so the transfers above did go through the proxy.
            s.proxy.password = QStringLiteral("wrong");
            FtpClient refused(s);
            const FtpError e = ErrorOf([&] { refused.Connect(); });
            EXPECT_EQ(e.kind(), FtpError::Connection) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(g_servers->http.Log().contains(QStringLiteral("CONNECT"))) << g_servers->http.Log().toStdString();
}

TEST_F(FtpClientTest, AServerThatGoesAwayMidTransferGivesAnErrorAndTheNextAttemptReconnects)
{
    FtpTestServer &server = *g_servers->dying;
    const QByteArray data = RandomBytes(48 * 1024 * 1024, 6);
    const QString local = LocalFile(QStringLiteral("large.bin"), data);
    FtpClient ftp(SettingsFor(server));
    ftp.Connect();
    bool stopped = false;
    FtpTransferControl control;
    control.progress = [&](qint64 done, qint64) {
        if (!stopped && done > 4 * 1024 * 1024) {
            stopped = true;
            server.Stop();
        }
    };
    const FtpError e = ErrorOf([&] { ftp.UploadFile(local, QStringLiteral("/large.bin"), control); });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(e.kind(), FtpError::Connection) << e.message().toStdString();
    EXPECT_FALSE(ftp.IsConnected());
    EXPECT_FALSE(QFileInfo::exists(server.Home() + QStringLiteral("/large.bin")));

    // While it is away, an attempt fails at once; once it is back, the same
    // session connects again and the file arrives whole.
    EXPECT_EQ(ErrorOf([&] { ftp.UploadFile(local, QStringLiteral("/large.bin")); }).kind(), FtpError::Connection);
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    ftp.UploadFile(local, QStringLiteral("/large.bin"));
    EXPECT_EQ(TestEnv::ReadFile(server.Home() + QStringLiteral("/large.bin")), data);
    // The retry wrote the same temporary name again: nothing is left over.
    EXPECT_EQ(NamesIn(server.Home()), QStringList{QStringLiteral("large.bin")});
}
