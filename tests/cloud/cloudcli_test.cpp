// "quorvane-cli cloud ..." against the Dropbox fake: the credentials it
// writes, the sign-in that runs headless with a BROWSER script following
// the service's redirect to the loopback listener, Ctrl-C during the wait,
// the listing, and the sign-out that removes the token file.
#include "cloudtestenv.h"

#include "cloud/credentialsfile.h"
#include "cloud/tokenfile.h"
#include "platform/folders.h"
#include "support/testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <signal.h>
#include <sys/stat.h>

namespace {

struct CliRun {
    int code = -1;
    QString out, err;
};

QString WriteBrowser(const char *name, const QByteArray &body)
{
    const QString path = TestEnv::Root() + QLatin1Char('/') + QLatin1String(name);
    TestEnv::WriteFile(path, body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A browser that follows every redirection, as a real one would.
QString FollowingBrowser()
{
    return WriteBrowser("browser.py", "#!/usr/bin/python3\nimport ssl, sys, urllib.request\n"
                                      "ctx = ssl.create_default_context(cafile='"
                                          + DropboxFake::CaPath().toUtf8()
                                          + "')\nurllib.request.urlopen(sys.argv[1], context=ctx, timeout=60).read()\n");
}

QProcessEnvironment Environment(const QString &browser)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BROWSER"), browser);
    env.insert(QStringLiteral("QV_CLIENT_SECRET"), DropboxFake::ClientSecret());
    return env;
}

CliRun Cli(const QStringList &args, const QString &browser = QStringLiteral("/bin/true"))
{
    QProcess p;
    p.setProcessEnvironment(Environment(browser));
    p.start(TestEnv::BinDir() + QStringLiteral("/quorvane-cli"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CloudCliTest : public DropboxTest {
protected:
    void SetUp() override
    {
        DropboxTest::SetUp();
        QFile::remove(CloudCredentialsFile::DataFolderPath());
        QFile::remove(RefreshTokenFile::Path(CloudService::Dropbox));
    }
    void StoreCredentials()
    {
        const CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("credentials"), QStringLiteral("dropbox"),
                           QStringLiteral("--client-id"), DropboxFake::ClientId()});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
};

int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST_F(CloudCliTest, SignsInHeadlessListsAndSignsOut)
{
    StoreCredentials();
    EXPECT_EQ(Mode(CloudCredentialsFile::DataFolderPath()), 0600);
    TCloudCredentials stored;
    ASSERT_EQ(CloudCredentialsFile::Load(stored), CloudCredentialsFile::LoadStatus::Ok);
    EXPECT_EQ(stored.DropboxClientId(), DropboxFake::ClientId());
    EXPECT_EQ(stored.DropboxClientSecret(), DropboxFake::ClientSecret()); // from QV_CLIENT_SECRET

    CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("login"), QStringLiteral("dropbox")}, FollowingBrowser());
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Signed in to DropBox.")));
    EXPECT_TRUE(r.out.contains(DropboxFake::BaseUrl() + QStringLiteral("/oauth2/authorize?client_id=")));
    const QString tokenPath = RefreshTokenFile::Path(CloudService::Dropbox);
    EXPECT_EQ(Mode(tokenPath), 0600);
    const QJsonArray issued = DropboxFake::State().value(QStringLiteral("refresh_tokens")).toArray();
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), issued.last().toString());
    for (const QString &secret : {issued.last().toString(), DropboxFake::ClientSecret()}) {
        EXPECT_FALSE(r.out.contains(secret));
        EXPECT_FALSE(r.err.contains(secret));
    }

    // The next run refreshes with the stored token.
    auto d = NewClient();
    d->CreateFolder(QStringLiteral("/Backups"));
    QByteArray data = Pattern(1234);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    d->Upload(&b, QStringLiteral("/Backups/a.txt"));
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QStringLiteral("dropbox")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Backups\t\t\tfolder\n"));
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QStringLiteral("dropbox"), QStringLiteral("/Backups")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("a.txt\t1234\t"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral(" UTC\tfile\n"))) << r.out.toStdString();

    r = Cli({QStringLiteral("cloud"), QStringLiteral("logout"), QStringLiteral("dropbox")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tokens cleared. Access has been reset.")));
    EXPECT_FALSE(QFile::exists(tokenPath));
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QStringLiteral("dropbox")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("quorvane-cli cloud login dropbox"))) << r.err.toStdString();
}

TEST_F(CloudCliTest, ARejectedRefreshTokenFailsTheListing)
{
    StoreCredentials();
    QString error;
    ASSERT_TRUE(RefreshTokenFile::Write(CloudService::Dropbox, QStringLiteral("revoked-long-ago"), &error));
    const CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QStringLiteral("dropbox")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("invalid_grant"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(DropboxFake::ClientSecret()));
}

TEST_F(CloudCliTest, CtrlCCancelsTheWait)
{
    StoreCredentials();
    QProcess p;
    p.setProcessEnvironment(Environment(QStringLiteral("/bin/true")));
    p.start(TestEnv::BinDir() + QStringLiteral("/quorvane-cli"),
            {QStringLiteral("cloud"), QStringLiteral("login"), QStringLiteral("dropbox")});
    QByteArray err;
    for (int i = 0; i < 600 && !err.contains("Waiting for the authorization"); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Waiting for the authorization")) << err.constData();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("Authorization cancelled")) << err.constData();
    EXPECT_FALSE(QFile::exists(RefreshTokenFile::Path(CloudService::Dropbox)));
}

TEST_F(CloudCliTest, SaysWhatIsMissing)
{
    CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("login"), QStringLiteral("dropbox")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Registering the program with a cloud service"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("quorvane-cli cloud credentials dropbox --client-id ID")));
    for (const char *service : {"google-drive", "onedrive"}) {
        for (const char *word : {"ls", "login"}) {
            r = Cli({QStringLiteral("cloud"), QLatin1String(word), QLatin1String(service)});
            EXPECT_EQ(r.code, 1) << service;
            EXPECT_TRUE(r.err.contains(QStringLiteral("quorvane-cli cloud credentials %1 --client-id ID").arg(QLatin1String(service))))
                << r.err.toStdString();
        }
    }
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QStringLiteral("box")});
    EXPECT_EQ(r.code, 64);
    r = Cli({QStringLiteral("cloud"), QStringLiteral("credentials"), QStringLiteral("onedrive"),
             QStringLiteral("--client-id"), QStringLiteral("x")});
    EXPECT_EQ(r.code, 64); // QV_CLIENT_SECRET is set: OneDrive takes none
}

namespace {

// Every file below `folder` (the fake's own folder left out) that holds
// `secret` as UTF-8 or UTF-16 text.
QStringList FilesHolding(const QString &folder, const QString &secret)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/dropbox-fake/")))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.readAll();
        const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
        if (data.contains(secret.toUtf8()) || data.contains(utf16))
            found << path;
    }
    return found;
}

} // namespace

TEST_F(CloudCliTest, AJobBacksUpToDropboxRefreshesEveryRunAndAsksForANewSignInWhenItExpired)
{
    StoreCredentials();
    CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("login"), QStringLiteral("dropbox")}, FollowingBrowser());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QList<CliRun> runs{r};

    const QString src = TestEnv::Root() + QStringLiteral("/cloud-source");
    TestEnv::WriteFile(src + QStringLiteral("/a.txt"), "first");
    const QByteArray big = Pattern(4194304 + 1, 5);
    TestEnv::WriteFile(src + QStringLiteral("/sub/big.bin"), big);
    r = Cli({QStringLiteral("create"), QStringLiteral("Cloudy"), QStringLiteral("--source"), src, QStringLiteral("--to-cloud"),
             QStringLiteral("dropbox:/backups")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Each run signs in anew with the stored refresh token.
    for (int run = 0; run < 2; ++run) {
        const int tokens = AccessTokensIssued();
        if (run == 1)
            TestEnv::WriteFile(src + QStringLiteral("/a.txt"), "second");
        r = Cli({QStringLiteral("backup"), QStringLiteral("Cloudy")});
        runs << r;
        ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(AccessTokensIssued(), tokens + 1);
    }
    EXPECT_FALSE(File(QStringLiteral("/backups/Cloudy.qvj")).isEmpty());

    const QString out = TestEnv::Root() + QStringLiteral("/cloud-restored");
    r = Cli({QStringLiteral("restore"), QStringLiteral("Cloudy"), QStringLiteral("--latest"), QStringLiteral("--to"), out});
    runs << r;
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    QStringList restoredFiles;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        restoredFiles << it.next().mid(out.size());
    restoredFiles.sort();
    ASSERT_EQ(restoredFiles.size(), 2) << restoredFiles.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(restoredFiles[1].endsWith(QStringLiteral("/sub/big.bin"))) << restoredFiles[1].toStdString();
    QFile restored(out + restoredFiles[1]);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), big);
    QFile first(out + restoredFiles[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("second"));

    // A sign-in the service no longer takes stops the run with the message
    // that sends the user to sign in again.
    DropboxFake::Control({{QStringLiteral("revoke_refresh"), true}});
    r = Cli({QStringLiteral("backup"), QStringLiteral("Cloudy")});
    runs << r;
    EXPECT_EQ(r.code, 3) << r.out.toStdString() << r.err.toStdString();
    r = Cli({QStringLiteral("log"), QStringLiteral("Cloudy")});
    runs << r;
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "ERROR: The cloud session has expired. You have to authorize again. Open the Cloud Client, and choose "
        "\"DropBox\" in the dropdown menu of \"Connect\" button.")))
        << r.out.toStdString();
    runs << Cli({QStringLiteral("log"), QStringLiteral("Cloudy"), QStringLiteral("--history")});

    // No token and no client secret in anything the program said or wrote
    // outside its scrambled files.
    QStringList secrets{DropboxFake::ClientSecret()};
    for (const QJsonValue &v : DropboxFake::State().value(QStringLiteral("refresh_tokens")).toArray())
        secrets << v.toString();
    for (const QJsonValue &v : DropboxFake::State().value(QStringLiteral("access_tokens")).toArray())
        secrets << v.toString();
    for (const QString &secret : std::as_const(secrets)) {
        for (const CliRun &run : std::as_const(runs)) {
            EXPECT_FALSE(run.out.contains(secret));
            EXPECT_FALSE(run.err.contains(secret));
        }
        EXPECT_EQ(FilesHolding(TestEnv::Root(), secret), QStringList());
    }

    // The services without a client yet are refused cleanly.
    r = Cli({QStringLiteral("create"), QStringLiteral("Drive"), QStringLiteral("--source"), src,
             QStringLiteral("--to-cloud"), QStringLiteral("google-drive:/b")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Google Drive is not available yet"))) << r.err.toStdString();
    r = Cli({QStringLiteral("create"), QStringLiteral("Box"), QStringLiteral("--source"), src, QStringLiteral("--to-cloud"),
             QStringLiteral("box:/b")});
    EXPECT_EQ(r.code, 64);
}
