// The installer's download: only a complete file with the published SHA-256
// is kept, under its own name; anything else leaves no file behind.
#include "app/updatedownload.h"
#include "options/options.h"
#include "support/testenv.h"
#include "updatetestenv.h"

namespace {

class DownloadTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        m_folder = TestEnv::Root() + QStringLiteral("/download-%1").arg(++s_count);
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    // Fetches the installer of case `site` with that case's version file.
    InstallerDownloadResult Download(const QString &site, const std::atomic<bool> &abort, QList<int> *percents)
    {
        UseSite(UpdateServers::Site(site));
        QString error;
        const std::optional<NewVersionInfo> info =
            NewAppVersionExists(36, {}, std::chrono::steady_clock::now() + std::chrono::seconds(30), &error);
        EXPECT_TRUE(info.has_value()) << error.toStdString();
        if (!info)
            return {};
        return DownloadInstaller(info->Version, m_folder, {}, abort, [percents](int p) { percents->append(p); });
    }

    QStringList Files() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }

    QString m_folder;
    static inline int s_count = 0;
};

TEST_F(DownloadTest, ACompleteInstallerWithItsDigestIsKeptUnderItsName)
{
    for (const char *site : {"newer", "chunked"}) {
        SCOPED_TRACE(site);
        SetUp();
        std::atomic<bool> abort{false};
        QList<int> percents;
        const InstallerDownloadResult r = Download(QLatin1String(site), abort, &percents);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(r.Path, m_folder + QLatin1Char('/') + UpdateServers::InstallerName());
        EXPECT_EQ(Files(), QStringList{UpdateServers::InstallerName()});
        EXPECT_EQ(TestEnv::ReadFile(r.Path), UpdateServers::Installer());
        if (QLatin1String(site) == QLatin1String("newer")) {
            ASSERT_FALSE(percents.isEmpty());
            EXPECT_EQ(percents.constLast(), 100);
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        } else {
            // A chunked reply announces no length: no progress to show.
            EXPECT_TRUE(percents.isEmpty()) << percents.size();
        }
    }
}

TEST_F(DownloadTest, AnythingButTheCheckedInstallerLeavesNoFile)
{
    struct Case {
        const char *site;
        bool abortAtOnce;
        QString errorPart;
    } cases[] = {
        {"wrongdigest", false, QStringLiteral("The downloaded file does not match its published SHA-256 checksum.")},
        {"cut", false, QStringLiteral("transfer closed")},
        {"missing", false, QStringLiteral("404")},
        {"newer", true, QStringLiteral("Download is cancelled. Please download manually.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site);
        SetUp();
        // An earlier file of that name does not survive a failed download either.
        TestEnv::WriteFile(m_folder + QLatin1Char('/') + UpdateServers::InstallerName(), "old");
        std::atomic<bool> abort{c.abortAtOnce};
        QList<int> percents;
        const InstallerDownloadResult r = Download(QLatin1String(c.site), abort, &percents);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains(c.errorPart)) << r.Error.toStdString();
        EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(DownloadTest, AnAppImageBecomesExecutableForItsOwnerAndNothingElseChanges)
{
    const QString appImage = m_folder + QStringLiteral("/qv.AppImage");
    const QString deb = m_folder + QStringLiteral("/qv.deb");
    TestEnv::WriteFile(appImage, "x");
    TestEnv::WriteFile(deb, "x");
    QFile::setPermissions(appImage, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(deb, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    ASSERT_TRUE(PrepareInstallerToOpen(appImage, &error)) << error.toStdString();
    ASSERT_TRUE(PrepareInstallerToOpen(deb, &error)) << error.toStdString();
    EXPECT_EQ(QFile::permissions(appImage) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QFile::permissions(deb) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
