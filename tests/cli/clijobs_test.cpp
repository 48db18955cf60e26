// create, list, remove and log, and what the windowed program reads back.
#include "clitestfixture.h"

#include "base/datetime.h"
#include "base/paths.h"
#include "platform/singleinstance.h"

#include <QDir>
#include <QFileInfo>

TEST_F(CliTest, CreatedJobIsStoredAsTheWizardWouldStoreIt)
{
    const QString src = Dir(QStringLiteral("Documents"));
    const QString file = m_home + QStringLiteral("/work/notes.txt");
    Write(file, "n");
    const QString dest = Dir(QStringLiteral("backups"));
    const double before = Clock::NowAsDouble();
    const CliResult r = Cli({QStringLiteral("create"), QStringLiteral("My Docs"), QStringLiteral("--source"),
                             QStringLiteral("Documents"), QStringLiteral("--source"), file, QStringLiteral("--to"), dest,
                             QStringLiteral("--type"), QStringLiteral("differential"), QStringLiteral("--full-when-percent"),
                             QStringLiteral("30"), QStringLiteral("--keep"), QStringLiteral("3"),
                             QStringLiteral("--remove-old-first"), QStringLiteral("--exclude-ext"),
                             QStringLiteral(" TMP; bak;"), QStringLiteral("--zip"), QStringLiteral("each"),
                             QStringLiteral("--zip-level"), QStringLiteral("max"), QStringLiteral("--weekdays=1,3,5"),
                             QStringLiteral("--at"), QStringLiteral("20:00:00"), QStringLiteral("--at"),
                             QStringLiteral("08:00:00"), QStringLiteral("--catch-up")},
                            {QStringLiteral("QV_ZIP_PASSWORD=s3cret")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, QStringLiteral("Created new job: \"My Docs\".\n"));
    EXPECT_FALSE(r.out.contains(QStringLiteral("s3cret")) || r.err.contains(QStringLiteral("s3cret")));

    auto jobs = LoadJobs();
    ASSERT_EQ(jobs->Names(), QStringList{QStringLiteral("My Docs")});
    auto *job = qobject_cast<TJob_FilesAndFolders *>(jobs->At(0));
    ASSERT_NE(job, nullptr);
    const TSpecificSettings &s = job->Settings;
    EXPECT_EQ(s.Sources.List, (QStringList{src + QStringLiteral("/*"), file}));
    EXPECT_EQ(s.Sources.FilterType, ftExclude);
    EXPECT_EQ(s.Sources.Extensions, QStringLiteral("tmp;bak"));
    EXPECT_EQ(s.Backup.BackupType, btDifferential);
    EXPECT_EQ(s.Backup.PerformFullBackup_Condition, bcSumExceedsPercentOfFullBackup);
    EXPECT_EQ(s.Backup.PerformFullBackup_SumExceedsPercentOfFullBackup, 30);
    EXPECT_EQ(s.Backup.NumberFullCopiesToKeep, 3);
    EXPECT_TRUE(s.Backup.RemoveOldBackupsBeforeStartingNewBackup);
    EXPECT_TRUE(s.Compression.Enabled);
    EXPECT_TRUE(s.Compression.CreateIndividualZipForEachItem);
    EXPECT_EQ(s.Compression.CompressionLevel, 3);
    EXPECT_TRUE(s.Compression.ProtectWithPassword);
    EXPECT_EQ(s.Compression.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(s.Compression.EncryptionMethod, 3) << "AES-256 unless chosen otherwise";
    const TDestinationSettings &d = job->DestinationSettings;
    EXPECT_EQ(d.DestinationType, dtLocalOrExternalDrive);
    QString sub = d.LocalOrExternalDrive.Subfolder;
    EXPECT_TRUE(sub.startsWith(QLatin1Char('/')));
    EXPECT_EQ(QDir::cleanPath(JoinPath(d.LocalOrExternalDrive.Disk, sub.mid(1))), QFileInfo(dest).canonicalFilePath());
    const TSchedulingSettings &sch = job->SchedulingSettings;
    EXPECT_EQ(sch.SchedulingType, stDaysOfWeek);
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(sch.DaysOfWeek[day], day % 2 == 1 && day != 7) << day;
    EXPECT_EQ(sch.TimeTable, (QStringList{QStringLiteral("08:00:00"), QStringLiteral("20:00:00")}));
    EXPECT_TRUE(sch.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed);
    EXPECT_GE(sch.LastModificationDateTime, before - 1.0 / 86400);
}

TEST_F(CliTest, CredentialsInTheShareAddressAreTheUserNameAndPassword)
{
    Dir(QStringLiteral("src"));
    const auto create = [this](const QString &name, const QStringList &extra, const QStringList &env = {}) {
        return Cli(QStringList{QStringLiteral("create"), name, QStringLiteral("--source"), QStringLiteral("src"),
                               QStringLiteral("--to-smb")} + extra, env);
    };
    CliResult r = create(QStringLiteral("Share"), {QStringLiteral("smb://alice:p%40ss@server:4450/share/dir")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("p@ss"))) << r;
    // Without a password in the address, it comes from the environment as
    // for --user.
    r = create(QStringLiteral("NoPassword"), {QStringLiteral("smb://bob@server/share")},
               {QStringLiteral("QV_SMB_PASSWORD=from-env")});
    ASSERT_EQ(r.exitCode, 0) << r;
    // Both ways at once is a mistake, not a choice the program makes.
    r = create(QStringLiteral("Both"), {QStringLiteral("smb://alice:pw@server/share"), QStringLiteral("--user"),
                                        QStringLiteral("bob")});
    EXPECT_EQ(r.exitCode, 64) << r;
    EXPECT_TRUE(r.err.contains(QStringLiteral("not both"))) << r;

    auto jobs = LoadJobs();
    const TNetworkSettings &share = jobs->Find(QStringLiteral("Share"))->DestinationSettings.Network;
    EXPECT_EQ(share.UNCPath, QStringLiteral("smb://server:4450/share/dir"));
    EXPECT_EQ(share.Username, QStringLiteral("alice"));
    EXPECT_EQ(share.Password, QStringLiteral("p@ss"));
    const TNetworkSettings &noPassword = jobs->Find(QStringLiteral("NoPassword"))->DestinationSettings.Network;
    EXPECT_EQ(noPassword.UNCPath, QStringLiteral("smb://server/share"));
    EXPECT_EQ(noPassword.Username, QStringLiteral("bob"));
    EXPECT_EQ(noPassword.Password, QStringLiteral("from-env"));
    EXPECT_EQ(jobs->Find(QStringLiteral("Both")), nullptr);
}

TEST_F(CliTest, NetworkShareJobTakesItsPasswordFromTheEnvironment)
{
    Dir(QStringLiteral("src"));
    const CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Share"), QStringLiteral("--source"),
                             QStringLiteral("src"), QStringLiteral("--to-smb"), QStringLiteral("//server/share/dir"),
                             QStringLiteral("--user"), QStringLiteral("alice")},
                            {QStringLiteral("QV_SMB_PASSWORD=pw")});
    ASSERT_EQ(r.exitCode, 0) << r;
    auto jobs = LoadJobs();
    TJob *job = jobs->Find(QStringLiteral("Share"));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->DestinationSettings.DestinationType, dtNetwork);
    EXPECT_EQ(job->DestinationSettings.Network.UNCPath, QStringLiteral("//server/share/dir"));
    EXPECT_EQ(job->DestinationSettings.Network.Username, QStringLiteral("alice"));
    EXPECT_EQ(job->DestinationSettings.Network.Password, QStringLiteral("pw"));
    EXPECT_EQ(qobject_cast<TJob_FilesAndFolders *>(job)->Settings.Backup.BackupType, btIncremental);
}

TEST_F(CliTest, ListShowsNameKindStatusAndLastResult)
{
    Dir(QStringLiteral("src"));
    const QString dest = Dir(QStringLiteral("dest"));
    for (const char *name : {"Zeta", "Alpha"})
        ASSERT_EQ(Cli({QStringLiteral("create"), QLatin1String(name), QStringLiteral("--source"), QStringLiteral("src"),
                       QStringLiteral("--to"), dest})
                      .exitCode,
                  0);
    const CliResult r = Cli({QStringLiteral("list")});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.OutLines(), (QStringList{QStringLiteral("Zeta\tFiles and Folders Backup\tReady\tNever started"),
                                         QStringLiteral("Alpha\tFiles and Folders Backup\tReady\tNever started")}));
}

TEST_F(CliTest, NameInUseInAnyLetterCaseIsRefused)
{
    Dir(QStringLiteral("src"));
    const QString dest = Dir(QStringLiteral("dest"));
    ASSERT_EQ(Cli({QStringLiteral("create"), QStringLiteral("Docs"), QStringLiteral("--source"), QStringLiteral("src"),
                   QStringLiteral("--to"), dest})
                  .exitCode,
              0);
    const CliResult r = Cli({QStringLiteral("create"), QStringLiteral("DOCS"), QStringLiteral("--source"),
                             QStringLiteral("src"), QStringLiteral("--to"), dest});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_TRUE(r.err.contains(QStringLiteral("Job \"DOCS\" already exists. Please specify another name."))) << r;
    EXPECT_EQ(LoadJobs()->Names(), QStringList{QStringLiteral("Docs")});
}

TEST_F(CliTest, MissingDestinationFolderOnlyWarns)
{
    Dir(QStringLiteral("src"));
    const CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Later"), QStringLiteral("--source"),
                             QStringLiteral("src"), QStringLiteral("--to"), QStringLiteral("not-yet")});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_TRUE(r.err.contains(QStringLiteral("The directory does not exist:"))) << r;
}

TEST_F(CliTest, ADestinationInsideTheSourceOnlyWarns)
{
    const QString src = Dir(QStringLiteral("data"));
    const struct {
        const char *name;
        QString to;
        bool warns;
    } cases[] = {
        {"Inside", src + QStringLiteral("/backups"), true},
        {"Same", src, true},
        {"Beside", m_home + QStringLiteral("/data-backups"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli({QStringLiteral("create"), QString::fromLatin1(c.name), QStringLiteral("--source"),
                                 QStringLiteral("data"), QStringLiteral("--to"), c.to});
        EXPECT_EQ(r.exitCode, 0) << r;
        const QString warning = QStringLiteral("WARNING: The destination is inside the source and is left out of the backup:");
        EXPECT_EQ(r.err.contains(warning), c.warns) << r;
        if (c.warns) {
            EXPECT_TRUE(r.err.contains(QDir::cleanPath(c.to))) << r;
        }
    }
    EXPECT_EQ(LoadJobs()->Names().size(), 3);
}

TEST_F(CliTest, JobsListChangesWaitForARunningInstance)
{
    Dir(QStringLiteral("src"));
    // Hold the lock the way a running program does, in this test's runtime folder.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home + QStringLiteral("/rt")));
    Folders::SetDataFolderOverride(DataFolder());
    {
        InstanceLock running;
        ASSERT_EQ(running.TryAcquire(), InstanceLock::Result::Acquired);
        const CliResult r = Cli({QStringLiteral("create"), QStringLiteral("Docs"), QStringLiteral("--source"),
                                 QStringLiteral("src"), QStringLiteral("--to"), Dir(QStringLiteral("dest"))});
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_TRUE(r.err.contains(QStringLiteral("Quorvane is running"))) << r;
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_TRUE(LoadJobs()->Names().isEmpty());
    EXPECT_EQ(Cli({QStringLiteral("create"), QStringLiteral("Docs"), QStringLiteral("--source"), QStringLiteral("src"),
                   QStringLiteral("--to"), Dir(QStringLiteral("dest"))})
                  .exitCode,
              0);
}

TEST_F(CliTest, LogWithoutRunsSaysSo)
{
    Dir(QStringLiteral("src"));
    ASSERT_EQ(Cli({QStringLiteral("create"), QStringLiteral("Docs"), QStringLiteral("--source"), QStringLiteral("src"),
                   QStringLiteral("--to"), Dir(QStringLiteral("dest"))})
                  .exitCode,
              0);
    const CliResult r = Cli({QStringLiteral("log"), QStringLiteral("Docs")});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_TRUE(r.err.contains(QStringLiteral("has no run logs yet"))) << r;
    const CliResult h = Cli({QStringLiteral("log"), QStringLiteral("Docs"), QStringLiteral("--history")});
    EXPECT_EQ(h.exitCode, 0) << h;
    EXPECT_TRUE(h.out.isEmpty());
}
