// The version file and the change list, read from an HTTPS site on loopback
// that the test CA vouches for: newer, same, older and required versions,
// files of the wrong form, redirections, plain HTTP, an untrusted
// certificate, the proxy, and a site that never answers.
#include "app/startupupdatecheck.h"
#include "app/updatecheck.h"
#include "options/options.h"
#include "updatetestenv.h"

#include <QElapsedTimer>

namespace {

std::optional<NewVersionInfo> Check(int running, QString *error = nullptr, const UpdateHttpSettings &settings = {})
{
    return NewAppVersionExists(running, settings, std::chrono::steady_clock::now() + std::chrono::seconds(30), error);
}

TEST(VersionFileTest, ReadsItsThreeLinesAndRefusesEverythingElse)
{
    const QByteArray digest(64, 'a');
    struct Case {
        const char *name;
        QByteArray body;
        bool ok;
        int newest, lowest;
    } cases[] = {
        {"CR LF lines and a further line", "37/30\r\nqv.deb\r\n" + digest + "\r\nignored\r\n", true, 37, 30},
        {"LF lines, blanks around, no last line break", " 310/36 \nqv.deb\n" + digest, true, 310, 36},
        {"a byte order mark", "\xEF\xBB\xBF" "40/40\nqv.deb\n" + digest.toUpper() + "\n", true, 40, 40},
        {"two lines", "37/30\nqv.deb\n", false, 0, 0},
        {"a second slash", "37/30/1\nqv.deb\n" + digest, false, 0, 0},
        {"a negative number", "37/-1\nqv.deb\n" + digest, false, 0, 0},
        {"an empty lowest version", "37/\nqv.deb\n" + digest, false, 0, 0},
        {"a name with a backslash", "37/30\n..\\qv.deb\n" + digest, false, 0, 0},
        {"a name with a blank", "37/30\nqv 1.deb\n" + digest, false, 0, 0},
        {"a name with a line feed inside the digest line", "37/30\nqv.deb\n" + digest.left(32) + "\n" + digest.left(32),
         false, 0, 0},
        {"a digest with a letter that is not hexadecimal", "37/30\nqv.deb\n" + digest.left(63) + "g", false, 0, 0},
        {"NUL bytes", QByteArray("37/30\nqv.deb\0\n", 14) + digest, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<VersionFile> v = ParseVersionFile(c.body, &error);
        ASSERT_EQ(v.has_value(), c.ok) << error.toStdString();
        if (!v) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(v->Newest, c.newest);
        EXPECT_EQ(v->Lowest, c.lowest);
        EXPECT_EQ(v->InstallerFileName, QStringLiteral("qv.deb"));
        EXPECT_EQ(v->InstallerSha256, QByteArray::fromHex(digest));
    }
}

TEST(VersionFileTest, ShowsVersionNumbersWithAPointBeforeTheLastDigit)
{
    for (const auto &[number, shown] : {std::pair{36, "3.6"}, {310, "31.0"}, {10, "1.0"}, {5, "0.5"}, {0, "0.0"}})
        EXPECT_EQ(DisplayedVersion(number), QLatin1String(shown));
    EXPECT_EQ(RunningVersionNumber(3, 6), 36);
    EXPECT_EQ(ParseChangeList("a\r\n\r\n\nb\n\n"), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(ParseChangeList("caf\xe9\n").has_value());
}

TEST_F(UpdateTest, ANewerOrARequiredVersionIsShownWithItsNewsAndTheCurrentOneIsNot)
{
    struct Case {
        const char *site;
        bool shown;
        bool mustUpdate;
        const char *message;
    } cases[] = {
        {"same", false, false, ""},
        {"older", false, false, ""},
        {"newer", true, false,
         "The new version 3.7 is available\n\nWhat's new:\nFaster backups\nA new FTP client\n<b>not bold</b>"},
        {"must", true, true,
         "This version of the software is out of date. You must download the current version 3.7 to continue using "
         "the software.\n\nWhat's new:\nFaster backups\nA new FTP client\n<b>not bold</b>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site);
        UseSite(UpdateServers::Site(QLatin1String(c.site)));
        QString error;
        const std::optional<NewVersionInfo> info = Check(36, &error);
        ASSERT_EQ(info.has_value(), c.shown) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        if (!info)
            continue;
        EXPECT_EQ(info->MustUpdate, c.mustUpdate);
        EXPECT_EQ(info->Version.InstallerFileName, UpdateServers::InstallerName());
        EXPECT_EQ(NewVersionMessage(*info), QString::fromUtf8(c.message));
    }
    // The running version 3.7 itself is current.
    UseSite(UpdateServers::Site(QStringLiteral("must")));
    EXPECT_FALSE(Check(37).has_value());
    // Every request says who asks.
    EXPECT_TRUE(UpdateServers::UserAgents().contains(QStringLiteral("Mozilla/4.0 (compatible; MyApp)")));
    for (const QString &ua : UpdateServers::UserAgents())
        EXPECT_EQ(ua, QStringLiteral("Mozilla/4.0 (compatible; MyApp)"));
}

TEST_F(UpdateTest, AVersionFileOfTheWrongFormShowsNothing)
{
    for (const auto &[site, what] : UpdateServers::Malformed()) {
        SCOPED_TRACE(what.toStdString());
        UseSite(UpdateServers::Site(site));
        const QStringList before = UpdateServers::Requests(site);
        QString error;
        EXPECT_FALSE(Check(36, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        // Nothing more is asked of a site whose version file is not understood.
        EXPECT_EQ(UpdateServers::Requests(site).mid(before.size()),
                  QStringList{QStringLiteral("/%1/download/version.html").arg(site)});
    }
}

TEST_F(UpdateTest, OnlyVerifiedHttpsIsUsedAndRedirectionsAreLimited)
{
    struct Case {
        const char *name;
        QString site;
        bool shown;
        const char *errorPart;
    } cases[] = {
        {"ten redirections are followed", UpdateServers::Site(QStringLiteral("redirect10")), true, ""},
        {"eleven are not", UpdateServers::Site(QStringLiteral("redirect11")), false, "redirect"},
        {"no redirection to plain http", UpdateServers::Site(QStringLiteral("tohttp")), false, "http"},
        {"no plain http site", QStringLiteral("http://127.0.0.1:%1/newer").arg(UpdateServers::ClosedPort()), false,
         "Only HTTPS"},
        {"no certificate nobody vouches for", UpdateServers::UntrustedSite(QStringLiteral("newer")), false,
         "could not be verified"},
        {"no server", QStringLiteral("https://127.0.0.1:%1/newer").arg(UpdateServers::ClosedPort()), false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseSite(c.site);
        QString error;
        const std::optional<NewVersionInfo> info = Check(36, &error);
        EXPECT_EQ(info.has_value(), c.shown) << error.toStdString();
        if (!c.shown) {
            EXPECT_TRUE(error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive)) << error.toStdString();
        }
    }
}

TEST_F(UpdateTest, TheRequestsGoThroughTheOptionsProxy)
{
    UseSite(UpdateServers::Site(QStringLiteral("newer")));
    TOptions options;
    options.Proxy.Enabled = true;
    options.Proxy.PrType = 2;
    options.Proxy.Host = QStringLiteral("127.0.0.1");
    options.Proxy.Port = QString::number(UpdateServers::SocksPort());
    options.Proxy.Username = QStringLiteral("qv");
    options.Proxy.Password = QStringLiteral("secret");
    UpdateHttpSettings settings;
    QString error;
    ASSERT_TRUE(UpdateSettingsFromOptions(options, &settings, &error)) << error.toStdString();
    EXPECT_TRUE(Check(36, &error, settings).has_value()) << error.toStdString();
    // The proxy wants its password: a wrong one gets nothing through, so
    // the check above went through it.
    options.Proxy.Password = QStringLiteral("wrong");
    ASSERT_TRUE(UpdateSettingsFromOptions(options, &settings, &error));
    EXPECT_FALSE(Check(36, &error, settings).has_value());
    options.Proxy.Port = QStringLiteral("socks");
    EXPECT_FALSE(UpdateSettingsFromOptions(options, &settings, &error));
}

TEST_F(UpdateTest, ASiteThatNeverAnswersDelaysTheStartAtMostByTheTimeOuts)
{
    UseSite(UpdateServers::Site(QStringLiteral("stall")));
    UpdateHttpSettings settings;
    settings.ConnectTimeoutMs = 1000;
    settings.ReadTimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    StartupUpdateCheck check;
    check.Start(36, settings);
    QString error;
    EXPECT_FALSE(check.Result(&error).has_value());
    const qint64 waited = clock.elapsed();
    EXPECT_FALSE(error.isEmpty());
    // The request did reach the server, which then kept silent.
    EXPECT_EQ(UpdateServers::Requests(QStringLiteral("stall")).size(), 1);
    // The whole check is bounded by connect + read time-out; the margin is
    // for a busy machine only, far below the 10 s a read time-out per
    // request of the default settings would take.
    EXPECT_LT(waited, settings.ConnectTimeoutMs + settings.ReadTimeoutMs + 1000) << waited << " ms";
}

TEST_F(UpdateTest, OnlyAWindowedStartWithoutWordsChecksAndOnlyWhileTheSwitchIsOn)
{
    UseSite(UpdateServers::Site(QStringLiteral("startup")));
    struct Case {
        const char *name;
        QStringList arguments;
        bool switchOn;
        bool checks;
    } cases[] = {
        {"switch off", {}, false, false},
        {"backup word", {QStringLiteral("-backup"), QStringLiteral("Docs")}, true, false},
        {"restore word", {QStringLiteral("/restore"), QStringLiteral("Docs")}, true, false},
        {"remove word", {QStringLiteral("--remove"), QStringLiteral("Docs")}, true, false},
        {"admin word", {QStringLiteral("-admin")}, true, false},
        {"hidden at log-on", {QStringLiteral("--hide")}, true, false},
        {"no arguments", {}, true, true},
        {"a job file to open", {QStringLiteral("/tmp/Docs.qvj")}, true, true},
    };
    int expectedRequests = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetCheckForUpdatesAtStartup(c.switchOn);
        EXPECT_EQ(CheckForUpdatesAtStartup(), c.switchOn);
        StartupUpdateCheck check;
        EXPECT_EQ(check.StartIfWanted(CommandLine::Parse(c.arguments), 36, TOptions{}), c.checks);
        EXPECT_EQ(check.Result().has_value(), c.checks);
        if (c.checks)
            expectedRequests += 2;
        EXPECT_EQ(UpdateServers::Requests(QStringLiteral("startup")).size(), expectedRequests);
    }
    SetCheckForUpdatesAtStartup(true);
}

} // namespace
