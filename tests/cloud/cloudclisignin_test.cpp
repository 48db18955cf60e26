// "quorvane-cli cloud login|ls|logout" for Google Drive and OneDrive against
// their fakes: the sign-in runs headless with a BROWSER script that follows
// the service's redirect to the loopback listener.
#include "cloud/googledrive.h"
#include "cloud/onedrive.h"
#include "cloud/tokenfile.h"
#include "cloud/credentialsfile.h"
#include "servers/gdrivefake.h"
#include "servers/graphfake.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code = -1;
    QString out, err;
};

struct Service {
    CloudService service;
    const char *word;
    const char *menuName;
    const CloudFake &(*fake)();
};

// A browser that follows every redirection, as a real one would.
QString FollowingBrowser(const CloudFake &fake)
{
    const QString path = TestEnv::Root() + QStringLiteral("/browser-") + QString::number(fake.BaseUrl().size()) + QStringLiteral(".py");
    TestEnv::WriteFile(path, "#!/usr/bin/python3\nimport ssl, sys, urllib.request\n"
                             "ctx = ssl.create_default_context(cafile='"
                                 + fake.CaPath().toUtf8()
                                 + "')\nurllib.request.urlopen(sys.argv[1], context=ctx, timeout=60).read()\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

CliRun Cli(const QStringList &args, const QString &browser = QStringLiteral("/bin/true"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BROWSER"), browser);
    p.setProcessEnvironment(env);
    p.start(TestEnv::BinDir() + QStringLiteral("/quorvane-cli"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CloudCliSignInTest : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(GoogleDriveFake::Start(&error)) << error.toStdString();
        ASSERT_TRUE(GraphFake::Start(&error)) << error.toStdString();
        GoogleDriveFake::Reset();
        GraphFake::Reset();
        QFile::remove(CloudCredentialsFile::DataFolderPath());
        QFile::remove(RefreshTokenFile::Path(GetParam().service));
    }
};

// Puts a folder "Backups" with one file "a.txt" into the service, signed
// in with `token`.
void Populate(CloudService service, const QString &token)
{
    QByteArray data("12345");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    if (service == CloudService::GoogleDrive) {
        TGoogleDrive g;
        g.ClientID = GoogleDriveFake::ClientId();
        g.ClientSecret = GoogleDriveFake::ClientSecret();
        g.SetScope(TGoogleDrive::FileScope());
        g.SetRefreshToken(token);
        TGDFileInfo *folder = g.CreateFolder(QStringLiteral("Backups"), QString());
        g.Upload(&b, QStringLiteral("a.txt"), folder->ID());
    } else {
        TOneDrive o;
        o.ClientID = GraphFake::ClientId();
        o.SetRefreshToken(token);
        TODFileInfo *folder = o.CreateFolder(QStringLiteral("Backups"), QString());
        o.Upload(&b, QStringLiteral("a.txt"), folder);
        // Graph hands out a new refresh token with every refresh.
        RefreshTokenFile::Write(service, o.RefreshToken(), nullptr);
    }
}

} // namespace

TEST_P(CloudCliSignInTest, SignsInHeadlessListsAndSignsOut)
{
    const Service s = GetParam();
    const CloudFake &fake = s.fake();
    QStringList credentials{QStringLiteral("cloud"), QStringLiteral("credentials"), QLatin1String(s.word),
                            QStringLiteral("--client-id")};
    credentials << (s.service == CloudService::GoogleDrive ? GoogleDriveFake::ClientId() : GraphFake::ClientId());
    if (s.service == CloudService::GoogleDrive)
        credentials << QStringLiteral("--client-secret") << GoogleDriveFake::ClientSecret();
    CliRun r = Cli(credentials);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = Cli({QStringLiteral("cloud"), QStringLiteral("login"), QLatin1String(s.word)}, FollowingBrowser(fake));
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Signed in to %1.").arg(QLatin1String(s.menuName)))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(fake.BaseUrl())) << r.out.toStdString();
    const QJsonArray issued = fake.State().value(QStringLiteral("refresh_tokens")).toArray();
    ASSERT_FALSE(issued.isEmpty());
    const QString token = RefreshTokenFile::Read(s.service);
    EXPECT_EQ(token, issued.last().toString());
    EXPECT_FALSE(r.out.contains(token));

    Populate(s.service, token);
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QLatin1String(s.word)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Backups\t\t\tfolder"))) << r.out.toStdString();
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QLatin1String(s.word), QStringLiteral("/Backups")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("a.txt\t5\t"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" UTC\tfile"))) << r.out.toStdString();
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QLatin1String(s.word), QStringLiteral("/Nowhere")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("No folder \"/Nowhere\""))) << r.err.toStdString();

    // A refresh token the service no longer takes: the session-expired
    // text names the service, and no browser opens.
    fake.Control({{QStringLiteral("revoke_refresh"), true}});
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QLatin1String(s.word)}, QStringLiteral("/bin/false"));
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The cloud session has expired. You have to authorize again. Open the Cloud "
                                              "Client, and choose \"%1\" in the dropdown menu of \"Connect\" button.")
                                   .arg(QLatin1String(s.menuName))))
        << r.err.toStdString();

    r = Cli({QStringLiteral("cloud"), QStringLiteral("logout"), QLatin1String(s.word)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(RefreshTokenFile::Path(s.service)));
    r = Cli({QStringLiteral("cloud"), QStringLiteral("ls"), QLatin1String(s.word)});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("quorvane-cli cloud login %1").arg(QLatin1String(s.word)))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Services, CloudCliSignInTest,
                         ::testing::Values(Service{CloudService::GoogleDrive, "google-drive", "Google Drive", &GoogleDriveFake::Fake},
                                           Service{CloudService::OneDrive, "onedrive", "One Drive", &GraphFake::Fake}),
                         [](const ::testing::TestParamInfo<Service> &info) {
                             return info.param.service == CloudService::GoogleDrive ? std::string("GoogleDrive")
                                                                                    : std::string("OneDrive");
                         });

TEST_P(CloudCliSignInTest, AJobToTheServiceIsRefusedWhileItIsNotOfferedAsADestination)
{
    // Signed in, the service lists and keeps files, but the program does not
    // offer it as a destination yet: making a job for it says so and makes
    // nothing.
    const Service s = GetParam();
    QStringList credentials{QStringLiteral("cloud"), QStringLiteral("credentials"), QLatin1String(s.word),
                            QStringLiteral("--client-id")};
    credentials << (s.service == CloudService::GoogleDrive ? GoogleDriveFake::ClientId() : GraphFake::ClientId());
    if (s.service == CloudService::GoogleDrive)
        credentials << QStringLiteral("--client-secret") << GoogleDriveFake::ClientSecret();
    ASSERT_EQ(Cli(credentials).code, 0);
    CliRun r = Cli({QStringLiteral("cloud"), QStringLiteral("login"), QLatin1String(s.word)}, FollowingBrowser(s.fake()));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QString source = TestEnv::Root() + QStringLiteral("/cli-src-") + QLatin1String(s.word);
    TestEnv::WriteFile(source + QStringLiteral("/a.txt"), "alpha");
    const QString job = QStringLiteral("To ") + QLatin1String(s.word);
    r = Cli({QStringLiteral("create"), job, QStringLiteral("--source"), source, QStringLiteral("--to-cloud"),
             QLatin1String(s.word) + QStringLiteral(":/backups")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(s.menuName) + QStringLiteral(" is not available yet as a destination.")))
        << r.err.toStdString();
    EXPECT_FALSE(Cli({QStringLiteral("list")}).out.contains(job));
}
