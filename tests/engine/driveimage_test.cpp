// The drive-image engine: its tool calls and console reading on their own,
// runs against a fake tool that writes what the real one may write (lines
// split between two reads, errors, the access-denied text), and whole runs
// with the real tool on a loop-mounted ext4 volume, to a local folder and
// to the test Samba share.
#include "app/compositionroot.h"
#include "base/appstate.h"
#include "base/events.h"
#include "engine/common/jobworker.h"
#include "engine/driveimage/driveimageremove.h"
#include "engine/driveimage/driveimagerestore.h"
#include "engine/driveimage/driveimagerun.h"
#include "engine/driveimage/imagetoolcall.h"
#include "engine/driveimage/tooloutput.h"
#include "jobs/jobkinds.h"
#include "options/options.h"
#include "platform/folders.h"
#include "servers/samba_server.h"
#include "support/stopatopen.h"
#include "support/testenv.h"
#include "tools/imagetestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <thread>

namespace {

ImageToolCommand toolAt(const QString &program)
{
    ImageToolCommand c;
    c.program = program;
    c.toolPath = program;
    return c;
}

QStringList untimed(const QStringList &log)
{
    QStringList out;
    for (const QString &line : log) {
        const qsizetype at = line.indexOf(QStringLiteral(": "));
        const bool timed = at > 0 && line.at(0).isDigit() && line.left(at).contains(QLatin1Char(':'));
        out << (timed ? line.mid(at + 2) : line);
    }
    return out;
}

class DriveImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        RegisterBuiltInParts();
        for (const QString &d : {data(), logs(), temp(), dest()})
            QDir().mkpath(d);
        Folders::SetDataFolderOverride(data());
        Options().Logging.PathForLogFiles = logs();
        Options().General.PathForTempFiles = temp();
        Options().Processing.IfDestinationNotAvailable_Retry_Times = 0;
        Options().Processing.IfDestinationNotAvailable_Wait_Sec = 0;
        m_job = std::make_unique<TJob_DriveImage>(QStringLiteral("Image"));
        m_job->DestinationSettings.DestinationType = dtLocalOrExternalDrive;
        m_job->DestinationSettings.LocalOrExternalDrive.Disk = dest();
        m_job->DestinationSettings.LocalOrExternalDrive.Subfolder = QString();
        PendingEvents::TakeAll();
    }
    void TearDown() override
    {
        m_job.reset();
        RunProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir.path()});
    }

    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString data() const { return path(QStringLiteral("data")); }
    QString logs() const { return path(QStringLiteral("logs")); }
    QString temp() const { return path(QStringLiteral("tmp")); }
    QString dest() const { return path(QStringLiteral("dest")); }
    QString jobFolder() const { return dest() + QStringLiteral("/Image"); }

    // A run on this thread, as the worker would make it.
    void run(const ImageToolCommand &tool)
    {
        m_job->JobStatus.store(jsRunning);
        m_job->ClearRunLog();
        m_job->OptionsToJobOptions();
        BackupInThread(*m_job, tool);
        ASSERT_EQ(m_job->JobStatus.load(), jsNone);
    }
    qint32 errors() const
    {
        qint32 e = 0, w = 0;
        m_job->RunLogCounts(e, w);
        return e;
    }
    QStringList log() const { return untimed(m_job->RunLogSnapshot()); }
    RestorePointList versions(const ImageToolCommand &tool)
    {
        EXPECT_TRUE(BeginDriveImageRestore(*m_job));
        RestorePointList list = ReadDriveImageVersions(*m_job, tool);
        if (list.ok)
            AbandonDriveImageRestore(*m_job);
        return list;
    }

    QTemporaryDir m_dir{TestEnv::Root() + QStringLiteral("/image-XXXXXX")};
    std::unique_ptr<TJob_DriveImage> m_job;
};

TEST_F(DriveImageTest, ToolCallsCarryTheDrivesTheTargetAndNeverThePassword)
{
    TJob_DriveImage job(QStringLiteral("J"));
    job.SourceDrivesList = {QStringLiteral("/"), QStringLiteral("/home/"), QStringLiteral("/media/usb disk/*")};
    EXPECT_EQ(IncludeList(job.SourceDrivesList), QStringLiteral("/,/home,/media/usb disk"));

    struct Case {
        const char *what;
        TDestinationType type;
        QString user;
        QStringList backup;
        QStringList keep;
        QByteArray input;
    };
    const QString t = QStringLiteral("smb://server/share/J");
    const Case cases[] = {
        {"local", dtLocalOrExternalDrive, QString(),
         {QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-include:/,/home,/media/usb disk"), QStringLiteral("-allCritical"), QStringLiteral("-quiet")},
         {QStringLiteral("delete"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-keepversions:3"), QStringLiteral("-quiet")},
         QByteArray()},
        {"network without user", dtNetwork, QString(),
         {QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-include:/,/home,/media/usb disk"), QStringLiteral("-allCritical"), QStringLiteral("-quiet")},
         {QStringLiteral("delete"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-keepversions:3"), QStringLiteral("-quiet")},
         QByteArray()},
        {"network with user", dtNetwork, QStringLiteral("DOM\\ann"),
         {QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-user:DOM\\ann"), QStringLiteral("-password:-"), QStringLiteral("-include:/,/home,/media/usb disk"),
          QStringLiteral("-allCritical"), QStringLiteral("-quiet")},
         {QStringLiteral("delete"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + t,
          QStringLiteral("-user:DOM\\ann"), QStringLiteral("-password:-"), QStringLiteral("-keepversions:3"),
          QStringLiteral("-quiet")},
         QByteArray("s3cret pass\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        job.DestinationSettings.DestinationType = c.type;
        job.DestinationSettings.Network.Username = c.user;
        job.DestinationSettings.Network.Password = QStringLiteral("s3cret pass");
        const ImageToolCall backup = BackupCall(job, t);
        EXPECT_EQ(backup.arguments, c.backup);
        EXPECT_EQ(backup.standardInput, c.input);
        EXPECT_EQ(KeepVersionsCall(job, t, job.NumberOfBackupVersionsToKeep).arguments, c.keep);
        EXPECT_FALSE(backup.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("s3cret")));
    }
    job.DestinationSettings.DestinationType = dtLocalOrExternalDrive;
    EXPECT_TRUE(KeepVersionsCall(job, t, QStringLiteral("0")).arguments.contains(QStringLiteral("-keepversions:0")));
}

TEST_F(DriveImageTest, ConsoleLinesBecomeLogLinesErrorsAndProgress)
{
    struct Case {
        const char *line;
        QStringList logged; // untimed
        int errors;
        int progress;
        QString path;
    };
    const Case cases[] = {
        {"Creating a backup of volume (/home), copied (45%).", {}, 0, 45, QStringLiteral("Creating a backup of volume (/home)")},
        {"Creating a backup of volume (/), copied (many%).", {}, 0, 0, QStringLiteral("Creating a backup of volume (/)")},
        {"ERROR The file could not be read: /x (denied). ERROR again", {QStringLiteral("ERROR: The file could not be read: /x (denied). ERROR: again")}, 1, 0, QString()},
        {"There is not enough free space on the backup storage location to create the backup.",
         {QStringLiteral("ERROR:There is not enough free space on the backup storage location to create the backup.")}, 1, 0, QString()},
        {"Another backup or recovery operation is in progress.",
         {QStringLiteral("ERROR:Another backup or recovery operation is in progress.")}, 1, 0, QString()},
        {"wbadmin 1.0 - Backup command-line tool", {}, 0, 0, QString()},
        {"Copyright (C) the Quorvane developers.", {}, 0, 0, QString()},
        {"", {}, 0, 0, QString()},
        {"The backup operation successfully completed.", {QStringLiteral("The backup operation successfully completed.")}, 0, 0, QString()},
        {"Access denied. You must be a member of the administrators (root)",
         {QStringLiteral("ERROR: For system backup you must run the application as admin.")}, 1, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TJob_DriveImage job(QStringLiteral("J"));
        job.OptionsToJobOptions();
        ToolLineHandler handler(job);
        handler.Handle(QString::fromUtf8(c.line));
        // After the access-denied text nothing the tool says counts.
        handler.Handle(QStringLiteral("ERROR after the end"));
        QStringList logged = untimed(job.RunLogSnapshot());
        if (!handler.AccessDenied())
            logged.removeAll(QStringLiteral("ERROR: after the end"));
        EXPECT_EQ(logged, c.logged);
        qint32 e = 0, w = 0;
        job.RunLogCounts(e, w);
        EXPECT_EQ(e, c.errors + (handler.AccessDenied() ? 0 : 1));
        EXPECT_EQ(job.CurrentFileOperationProgress.load(), c.progress);
        EXPECT_EQ(job.CurrentFileOperationPath(), c.path);
    }
}

TEST_F(DriveImageTest, ALineSplitBetweenTwoReadsIsOneLine)
{
    const QByteArray text = QByteArray(2390, 'x') + "\nERROR caf\xc3\xa9 is gone\r\nlast without end";
    for (int cut = 2395; cut <= 2402; ++cut) {
        ToolOutputSplitter s;
        QStringList lines = s.Feed(text.left(cut));
        lines += s.Feed(text.mid(cut));
        lines += s.Flush();
        ASSERT_EQ(lines.size(), 3) << cut;
        EXPECT_EQ(lines[1], QStringLiteral("ERROR caf\u00e9 is gone")) << cut;
        EXPECT_EQ(lines[2], QStringLiteral("last without end")) << cut;
    }
}

// A tool that writes what the test asks for (FAKE_WBADMIN_MODE) and
// records every call (FAKE_WBADMIN_CALLS).
class FakeToolTest : public DriveImageTest {
protected:
    void SetUp() override
    {
        DriveImageTest::SetUp();
        m_fake = path(QStringLiteral("fake-wbadmin"));
        m_calls = path(QStringLiteral("calls.txt"));
        TestEnv::WriteFile(m_fake, R"PY(#!/usr/bin/python3
import os, sys, time
with open(os.environ["FAKE_WBADMIN_CALLS"], "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
mode = os.environ.get("FAKE_WBADMIN_MODE", "clean")
out = sys.stdout.buffer
if sys.argv[1:3] != ["start", "backup"]:
    sys.exit(0)
if mode == "split":
    # The first read of the pipe ends inside "ERROR", the second inside a progress figure.
    first = b"y" * 300 + b"\n" + b"ERR"
    first = b"z" * (2400 - len(first)) + first
    out.write(first); out.flush(); time.sleep(0.5)
    out.write(b"OR The file could not be read: /a (denied).\nCreating a backup of volume (/), copied (4")
    out.flush(); time.sleep(0.5)
    out.write(b"5%).\n"); out.flush(); time.sleep(0.3)
    sys.exit(1)
if mode == "denied":
    out.write(b"Access denied. You must be a member of the administrators (root)\nERROR second\n")
    sys.exit(5)
if mode == "silent-failure":
    sys.exit(2)
out.write(b"Creating a backup of volume (/), copied (100%).\nThe backup operation successfully completed.\n")
)PY");
        QFile::setPermissions(m_fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        qputenv("FAKE_WBADMIN_CALLS", m_calls.toUtf8());
        m_job->SourceDrivesList = {QStringLiteral("/")};
        m_job->AutocleanOldBackups = true;
        m_job->NumberOfBackupVersionsToKeep = QStringLiteral("2");
    }
    void TearDown() override
    {
        qunsetenv("FAKE_WBADMIN_CALLS");
        qunsetenv("FAKE_WBADMIN_MODE");
        DriveImageTest::TearDown();
    }
    QStringList calls() const
    {
        QStringList lines = QString::fromUtf8(TestEnv::ReadFile(m_calls)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile::remove(m_calls);
        return lines;
    }

    QString m_fake;
    QString m_calls;
};

TEST_F(FakeToolTest, OldVersionsGoOnlyAfterARunWithoutErrors)
{
    struct Case {
        const char *mode;
        int errors;
        bool cleanedUp;
        QString errorLine; // untimed, empty: not checked
    };
    const Case cases[] = {
        {"clean", 0, true, QString()},
        {"split", 1, false, QStringLiteral("ERROR: The file could not be read: /a (denied).")},
        {"denied", 1, false, QStringLiteral("ERROR: For system backup you must run the application as admin.")},
        {"silent-failure", 1, false, QStringLiteral("ERROR: wbadmin: exit code 2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        qputenv("FAKE_WBADMIN_MODE", c.mode);
        run(toolAt(m_fake));
        EXPECT_EQ(errors(), c.errors) << log().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(m_job->LastJobResult.Cancelled);
        const QStringList made = calls();
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(made[0].startsWith(QStringLiteral("start backup -backupTarget:") + jobFolder() + QStringLiteral(" -include:/ ")))
            << made[0].toStdString();
        EXPECT_EQ(made.size() == 2 && made[1] == QStringLiteral("delete backup -backupTarget:") + jobFolder()
                                                     + QStringLiteral(" -keepversions:2 -quiet"),
                  c.cleanedUp)
            << made.join(QLatin1Char('|')).toStdString();
        if (!c.errorLine.isEmpty()) {
            EXPECT_EQ(log().count(c.errorLine), 1) << log().join(QLatin1Char('\n')).toStdString();
        }
        // The run's own record lands beside the versions, whatever the tool said.
        EXPECT_TRUE(QFileInfo::exists(jobFolder() + AppState::JobFileExtension()));
        EXPECT_FALSE(log().join(QLatin1Char('\n')).contains(QStringLiteral("Backup command-line tool")));
        QFile::remove(jobFolder() + AppState::JobFileExtension());
    }
}

TEST_F(FakeToolTest, AToolThatCannotStartCancelsTheRun)
{
    run(toolAt(path(QStringLiteral("no-such-tool"))));
    EXPECT_TRUE(m_job->LastJobResult.Cancelled);
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("Backup is cancelled."))) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(jobFolder() + AppState::JobFileExtension()));

    ImageToolCommand noPkexec;
    noPkexec.failure = ImageToolCommand::Failure::NoElevation;
    run(noPkexec);
    EXPECT_TRUE(log().contains(QStringLiteral("ERROR: For system backup you must run the application as admin.")))
        << log().join(QLatin1Char('\n')).toStdString();
}

// The real tool on a loop-mounted ext4 volume.
class RealToolTest : public DriveImageTest {
protected:
    void SetUp() override
    {
        DriveImageTest::SetUp();
        m_volume = std::make_unique<LoopFileSystem>(path(QStringLiteral("images")), path(QStringLiteral("volume")));
        ASSERT_TRUE(m_volume->ok()) << m_volume->error().toStdString();
        QString error;
        ASSERT_TRUE(PopulateTree(m_volume->path(), &error)) << error.toStdString();
        m_job->SourceDrivesList = {m_volume->path()};
    }
    void TearDown() override
    {
        m_volume.reset();
        DriveImageTest::TearDown();
    }
    std::unique_ptr<LoopFileSystem> m_volume;
};

TEST_F(RealToolTest, ThreeRunsKeepTwoVersionsAndAVersionRestoresIntoAFolder)
{
    m_job->AutocleanOldBackups = true;
    m_job->NumberOfBackupVersionsToKeep = QStringLiteral("2");
    const auto source = TreeSnapshot(m_volume->path());
    for (int i = 0; i < 3; ++i) {
        run(toolAt(ToolPath()));
        ASSERT_EQ(errors(), 0) << log().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(m_job->LastJobResult.Cancelled);
    }
    const RestorePointList list = versions(toolAt(ToolPath()));
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    ASSERT_EQ(list.points.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(jobFolder() + AppState::JobFileExtension()));

    const QString out = path(QStringLiteral("restored"));
    m_job->JobStatus.store(jsRunning);
    RestoreInThread(*m_job, toolAt(ToolPath()), list.points.last().folderName, out);
    EXPECT_EQ(errors(), 0) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Restore job \"Image\" is finished."))) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(SnapshotDifferences(source, TreeSnapshot(out + m_volume->path())), "");

    // Removing the job's backups deletes every version and its record.
    m_job->LastJobResult.ErrorsCount = 0;
    EXPECT_TRUE(RemoveDriveImageBackups(*m_job, toolAt(ToolPath())));
    EXPECT_FALSE(QFileInfo::exists(jobFolder() + AppState::JobFileExtension()));
    EXPECT_FALSE(QFileInfo::exists(jobFolder())) << "nothing of the job is left";
}

TEST_F(RealToolTest, CancelStopsTheToolAndLeavesNoVersion)
{
    TestEnv::WriteFile(m_volume->path() + QStringLiteral("/music/stop-here.bin"), QByteArray(4096, 's'));
    const QStringList preload = StopAtOpen::Environment(QStringLiteral("stop-here"));
    for (const QString &e : preload)
        qputenv(e.section(QLatin1Char('='), 0, 0).toUtf8(), e.section(QLatin1Char('='), 1).toUtf8());
    m_job->JobStatus.store(jsRunning);
    m_job->ClearRunLog();
    m_job->OptionsToJobOptions();
    std::thread worker([this] { BackupInThread(*m_job, toolAt(ToolPath())); });

    // The tool holds at the file; its process id is in its lock file.
    const QString lockFile = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral("/wbadmin-0.lock");
    qint64 pid = 0;
    for (int i = 0; i < 600 && !(pid > 0 && StopAtOpen::IsStopped(pid)); ++i) {
        QThread::msleep(50);
        pid = QString::fromUtf8(TestEnv::ReadFile(lockFile)).trimmed().toLongLong();
    }
    for (const QString &e : preload)
        qunsetenv(e.section(QLatin1Char('='), 0, 0).toUtf8());
    ASSERT_TRUE(pid > 0 && StopAtOpen::IsStopped(pid));
    m_job->Cancel();
    // "stop job" reaches the held tool; then it may go on and see it.
    auto termPending = [pid] {
        const QString status = QString::fromUtf8(TestEnv::ReadFile(QStringLiteral("/proc/%1/status").arg(pid)));
        for (const QString &line : status.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("ShdPnd:")) || line.startsWith(QLatin1String("SigPnd:"))) {
                if (line.section(QLatin1Char('\t'), 1).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)))
                    return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 600 && !termPending(); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(termPending());
    ::kill(pid_t(pid), SIGCONT);
    worker.join();

    EXPECT_TRUE(m_job->LastJobResult.Cancelled);
    EXPECT_TRUE(log().contains(QStringLiteral("Backup is cancelled."))) << log().join(QLatin1Char('\n')).toStdString();
    const RestorePointList list = versions(toolAt(ToolPath()));
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    EXPECT_TRUE(list.points.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(jobFolder() + AppState::JobFileExtension())) << "a cancelled run records nothing";
}

TEST_F(DriveImageTest, AShareWithUserAndPasswordHoldsTheVersions)
{
    SambaServer &smb = SambaServer::Shared();
    QString error;
    ASSERT_TRUE(smb.start(&error)) << error.toStdString();
    const QString source = path(QStringLiteral("source"));
    ASSERT_TRUE(PopulateTree(source, &error)) << error.toStdString();
    const auto expected = TreeSnapshot(source);
    m_job->SourceDrivesList = {source};
    m_job->DestinationSettings.DestinationType = dtNetwork;
    m_job->DestinationSettings.Network.UNCPath = smb.uncPath();
    m_job->DestinationSettings.Network.Username = smb.user();
    m_job->DestinationSettings.Network.Password = smb.password();

    run(toolAt(ToolPath()));
    ASSERT_EQ(errors(), 0) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(smb.shareDir() + QStringLiteral("/Image") + AppState::JobFileExtension()));
    const RestorePointList list = versions(toolAt(ToolPath()));
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    ASSERT_EQ(list.points.size(), 1);
    const QString out = path(QStringLiteral("restored"));
    m_job->JobStatus.store(jsRunning);
    RestoreInThread(*m_job, toolAt(ToolPath()), list.points[0].folderName, out);
    EXPECT_EQ(errors(), 0) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(SnapshotDifferences(expected, TreeSnapshot(out + source)), "");
    EXPECT_FALSE(m_job->RunLogSnapshot().join(QLatin1Char('\n')).contains(smb.password()));
    RunProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), smb.shareDir() + QStringLiteral("/Image")});
}

} // namespace
