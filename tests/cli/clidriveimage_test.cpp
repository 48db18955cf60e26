// Drive-image jobs from the command line: create with its checks, then
// backup, points, restore and remove with the real image tool on a file
// system mounted for the test.
#include "clitestfixture.h"

namespace {

class CliDriveImage : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        m_volume = Dir(QStringLiteral("volume"));
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=16m"), QStringLiteral("qvtest"), m_volume});
        ASSERT_TRUE(mount.waitForFinished(30000) && mount.exitCode() == 0)
            << "mount (needs root): " << mount.readAllStandardError().toStdString();
        m_mounted = true;
        m_dest = Dir(QStringLiteral("dest"));
    }
    void TearDown() override
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_volume});
        CliTest::TearDown();
    }
    QString m_volume;
    QString m_dest;
    bool m_mounted = false;
};

TEST_F(CliDriveImage, CreateChecksTheDrivesTheDestinationAndTheVersions)
{
    struct Case {
        const char *what;
        QStringList args;
        int exitCode;
        const char *message;
    };
    const QString drives = QStringLiteral("/,") + m_volume;
    const Case cases[] = {
        {"no drives", {QStringLiteral("--to"), m_dest}, 64, "Please add one or more sources to the list"},
        {"a folder that is no mount point", {QStringLiteral("--drives"), m_dest, QStringLiteral("--to"), m_dest}, 64,
         "Not a mounted file system"},
        {"a drive twice", {QStringLiteral("--drives"), m_volume + QLatin1Char(',') + m_volume + QLatin1Char('/'), QStringLiteral("--to"), m_dest}, 64,
         "is given twice"},
        {"a files option", {QStringLiteral("--drives"), drives, QStringLiteral("--to"), m_dest, QStringLiteral("--zip"), QStringLiteral("single")}, 64,
         "--zip is not for drive-image jobs"},
        {"no destination", {QStringLiteral("--drives"), drives}, 64, "The job needs a destination"},
        {"zero versions", {QStringLiteral("--drives"), drives, QStringLiteral("--to"), m_dest, QStringLiteral("--keep-versions"), QStringLiteral("0")}, 64,
         "--keep-versions takes a number from 1 to 9999"},
        {"valid", {QStringLiteral("--drives"), drives, QStringLiteral("--to"), m_dest, QStringLiteral("--keep-versions"), QStringLiteral("2")}, 0,
         "Created new job: \"Img\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = Cli(QStringList{QStringLiteral("create"), QStringLiteral("Img"), QStringLiteral("--drive-image")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r;
        EXPECT_TRUE((r.out + r.err).contains(QLatin1String(c.message))) << r;
    }
    CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Other"), QStringLiteral("--source"), m_dest,
                       QStringLiteral("--to"), m_dest, QStringLiteral("--keep-versions"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 64) << r;
    r = Cli({QStringLiteral("list")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Img\tDrive Image Backup\t"))) << r;
}

TEST_F(CliDriveImage, BackupPointsRestoreAndRemoveWorkThroughTheTool)
{
    Write(m_volume + QStringLiteral("/notes/a.txt"), "first");
    CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Img"), QStringLiteral("--drive-image"), QStringLiteral("--drives"),
                       m_volume, QStringLiteral("--to"), m_dest, QStringLiteral("--keep-versions"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r;
    r = Cli({QStringLiteral("backup"), QStringLiteral("Img")});
    ASSERT_EQ(r.exitCode, 0) << r;
    Write(m_volume + QStringLiteral("/notes/a.txt"), "second");
    r = Cli({QStringLiteral("backup"), QStringLiteral("Img")});
    ASSERT_EQ(r.exitCode, 0) << r;

    r = Cli({QStringLiteral("points"), QStringLiteral("Img")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.OutLines().size(), 1) << "one version kept: " << r;

    const QString out = Dir(QStringLiteral("out"));
    r = Cli({QStringLiteral("restore"), QStringLiteral("Img"), QStringLiteral("--point"), QStringLiteral("1"),
             QStringLiteral("--to"), out});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(TestEnv::ReadFile(out + m_volume + QStringLiteral("/notes/a.txt")), QByteArray("second"));

    r = Cli({QStringLiteral("log"), QStringLiteral("Img")});
    EXPECT_FALSE(r.out.contains(QStringLiteral("ERROR"))) << r;

    r = Cli({QStringLiteral("remove"), QStringLiteral("Img")});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/Img"))) << "the versions and the job's folder are gone";
}

} // namespace
