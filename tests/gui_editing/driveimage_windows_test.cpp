// The drive image wizard and restore window offscreen: every check of the
// wizard's pages, the job it writes and reads back, the restore window's
// texts and command, and a restore into a folder driven through the windows
// with the real image tool.
#include "editingtestutil.h"

#include "app/compositionroot.h"
#include "base/events.h"
#include "engine/common/jobworker.h"
#include "engine/driveimage/driveimagerun.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/editing/driveimagerestore.h"
#include "gui/editing/driveimagewizard.h"
#include "gui/editing/restorelist.h"
#include "gui/editing/schedulepage.h"
#include "jobs/jobkinds.h"
#include "options/options.h"
#include "platform/folders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class DriveImageWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        RegisterBuiltInParts();
        Folders::SetDataFolderOverride(path(QStringLiteral("data")));
        Options().Logging.PathForLogFiles = path(QStringLiteral("logs"));
        Options().General.PathForTempFiles = path(QStringLiteral("tmp"));
        for (const char *d : {"data", "logs", "tmp", "dest"})
            QDir().mkpath(path(QLatin1String(d)));
        PendingEvents::TakeAll();
    }
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir{TestEnv::Root() + QStringLiteral("/windows-XXXXXX")};
};

TEST_F(DriveImageWindowsTest, TheWizardChecksEachPageAndWritesTheJob)
{
    TfrmWizard_DriveImageBackup w;
    w.show();
    ASSERT_GT(w.lvDrives->topLevelItemCount(), 0) << "the root file system is a drive";
    EXPECT_EQ(w.CurrentPage(), 0);
    EXPECT_FALSE(w.btBack->isEnabled());
    EXPECT_TRUE(w.btNext->isEnabled());
    EXPECT_FALSE(w.btDone->isEnabled());
    EXPECT_TRUE(w.rbDisk->isChecked());
    EXPECT_FALSE(w.chKeepVersions->isChecked());
    EXPECT_FALSE(w.sedVersionsToKeep->isEnabled());
    EXPECT_EQ(w.sedVersionsToKeep->text(), QStringLiteral("3"));
    EXPECT_EQ(w.lbNetworkPasswordStatus->text(), QStringLiteral("Password is not set"));
    QStringList shown;
    for (int i = 0; i < w.lvDrives->topLevelItemCount(); ++i)
        shown << w.lvDrives->topLevelItem(i)->text(0);
    EXPECT_TRUE(shown.contains(QStringLiteral("/"))) << shown.join(QLatin1Char(' ')).toStdString();
    for (const char *pseudo : {"/proc", "/sys", "/dev"})
        EXPECT_FALSE(shown.contains(QLatin1String(pseudo))) << pseudo;

    ModalScript script;
    script.Answer(mrOk).Answer(mrOk).Answer(mrOk).Answer(mrOk).Answer(mrOk);
    // Page 1: a drive must be checked.
    w.Next();
    EXPECT_EQ(w.CurrentPage(), 0);
    const int root = int(shown.indexOf(QStringLiteral("/")));
    w.lvDrives->topLevelItem(root)->setCheckState(0, Qt::Checked);
    w.Next();
    ASSERT_EQ(w.CurrentPage(), 1);
    // Page 2: a disk, or a UNC path longer than one character.
    w.Next();
    EXPECT_EQ(w.CurrentPage(), 1);
    w.rbNetwork->setChecked(true);
    EXPECT_FALSE(w.cbDisk->isEnabled());
    EXPECT_TRUE(w.edNetworkPath->isEnabled());
    w.edNetworkPath->setText(QStringLiteral("\\"));
    w.Next();
    EXPECT_EQ(w.CurrentPage(), 1);
    w.rbDisk->setChecked(true);
    EXPECT_FALSE(w.edNetworkPath->isEnabled());
    w.cbDisk->setCurrentIndex(0);
    w.chKeepVersions->setChecked(true);
    EXPECT_TRUE(w.sedVersionsToKeep->isEnabled());
    w.sedVersionsToKeep->setValue(5);
    w.Next();
    ASSERT_EQ(w.CurrentPage(), 2);
    EXPECT_TRUE(w.btDone->isEnabled());
    EXPECT_FALSE(w.btNext->isEnabled());
    // Page 3: a day and a time when days are checked.
    w.m_schedule->chDaysOfWeek->setChecked(true);
    w.Save(1);
    w.m_schedule->clDaysOfWeek->item(2)->setCheckState(Qt::Checked);
    w.Save(1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(script.Messages(),
              (QStringList{QStringLiteral("Please add one or more sources to the list"), QStringLiteral("Please choose a disk"),
                           QStringLiteral("Please choose correct UNC-path"), QStringLiteral("Please specify at least one day."),
                           QStringLiteral("Please add at least one record to the timetable.")}));
    w.m_schedule->lbTimeTable->addItem(QStringLiteral("21:30:00"));
    w.acSaveAndRun->trigger();
    EXPECT_EQ(w.result(), 2);

    TJob_DriveImage job(QStringLiteral("J"));
    job.DestinationSettings.LocalOrExternalDrive.Subfolder = QStringLiteral("/old");
    w.ControlsToJob(job);
    EXPECT_EQ(job.SourceDrivesList, QStringList{QStringLiteral("/")});
    EXPECT_EQ(job.DestinationSettings.DestinationType, dtLocalOrExternalDrive);
    EXPECT_EQ(job.DestinationSettings.LocalOrExternalDrive.Disk, w.cbDisk->itemText(0));
    EXPECT_EQ(job.DestinationSettings.LocalOrExternalDrive.Subfolder, QString());
    EXPECT_TRUE(job.AutocleanOldBackups);
    EXPECT_EQ(job.NumberOfBackupVersionsToKeep, QStringLiteral("5"));
    EXPECT_TRUE(job.NewSubfolderIsCreatedForEachBackup);
    EXPECT_EQ(job.SchedulingSettings.SchedulingType, stDaysOfWeek);
    EXPECT_TRUE(job.SchedulingSettings.DaysOfWeek[3]);
    EXPECT_EQ(job.SchedulingSettings.TimeTable, QStringList{QStringLiteral("21:30:00")});

    // A network job comes back as it was written.
    job.DestinationSettings.DestinationType = dtNetwork;
    job.DestinationSettings.Network = {QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("//nas/backup")};
    job.AutocleanOldBackups = false;
    TfrmWizard_DriveImageBackup again;
    again.JobToControls(job);
    again.show();
    EXPECT_EQ(again.CurrentPage(), 0);
    EXPECT_TRUE(again.rbNetwork->isChecked());
    EXPECT_EQ(again.edNetworkUsername->text(), QStringLiteral("ann"));
    EXPECT_EQ(again.lbNetworkPasswordStatus->text(), QStringLiteral("Password is set"));
    EXPECT_FALSE(again.sedVersionsToKeep->isEnabled());
    EXPECT_EQ(again.lvDrives->topLevelItem(root)->checkState(0), Qt::Checked);
    TJob_DriveImage copy(QStringLiteral("K"));
    again.ControlsToJob(copy);
    EXPECT_EQ(copy.SourceDrivesList, job.SourceDrivesList);
    EXPECT_EQ(copy.DestinationSettings.Network, job.DestinationSettings.Network);
    EXPECT_EQ(copy.DestinationSettings.DestinationType, dtNetwork);
    EXPECT_EQ(copy.SchedulingSettings.TimeTable, job.SchedulingSettings.TimeTable);
    EXPECT_EQ(script.Unexpected(), 0);
}

TEST_F(DriveImageWindowsTest, AnUnreachableDestinationShowsTheErrorAndNoWindow)
{
    TJob_DriveImage job(QStringLiteral("J"));
    job.DestinationSettings.LocalOrExternalDrive.Disk = path(QStringLiteral("missing"));
    job.DestinationSettings.LocalOrExternalDrive.Subfolder = QString();
    job.LastJobResult.ErrorsCount = 7;
    ModalScript script;
    script.Answer(mrOk);
    RestoreDriveImageJob(job, nullptr);
    ASSERT_EQ(script.Seen().size(), 1);
    EXPECT_EQ(script.Seen()[0].ObjectName, QStringLiteral("MessageDialog"));
    EXPECT_TRUE(script.Seen()[0].Text.endsWith(QStringLiteral("\r\n\"J\" restore is cancelled."))) << script.Seen()[0].Text.toStdString();
    EXPECT_EQ(job.LastJobResult.ErrorsCount, 7);
    EXPECT_EQ(script.Unexpected(), 0);
}

TEST_F(DriveImageWindowsTest, TheRestoreWindowShowsTheStepsAndACommandToCopy)
{
    TJob_DriveImage job(QStringLiteral("J"));
    job.SourceDrivesList = {QStringLiteral("/"), QStringLiteral("/home")};
    job.DestinationSettings.LocalOrExternalDrive.Disk = path(QStringLiteral("dest"));
    job.DestinationSettings.LocalOrExternalDrive.Subfolder = QString();
    ModalScript script;
    QString command;
    script.Then([&](QDialog &d) {
        auto *w = qobject_cast<TfrmRestore_DriveImage *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return 0;
        EXPECT_EQ(w->windowTitle(), QStringLiteral(" Restore Drive Image"));
        EXPECT_EQ(w->Label1->text(), QStringLiteral("To restore drive image you have to start your computer in the Advanced "
                                                    "startup mode.\r\nThen you must go through the following steps:"));
        EXPECT_EQ((QStringList{w->Label3->text(), w->Label4->text(), w->Label2->text()}),
                  (QStringList{QStringLiteral("Troubleshoot"), QStringLiteral("Advanced Options"),
                               QStringLiteral("System Image Recovery")}));
        EXPECT_EQ(w->Label5->text(), QStringLiteral("Tip: make a photo of this diagram"));
        EXPECT_EQ(w->Button1->text(), QStringLiteral("Restart PC and continue..."));
        EXPECT_FALSE(w->Button1->isEnabled());
        command = w->edCommand->toPlainText();
        w->btCopyCommand->click();
        EXPECT_EQ(QApplication::clipboard()->text(), command);
        w->Button2->click();
        return w->result();
    });
    RestoreDriveImageJob(job, nullptr);
    EXPECT_EQ(script.Pending(), 0);
    const QString versions = QStringLiteral("'%1/J/QuorvaneImages/%2/'*[0-9]/").arg(path(QStringLiteral("dest")), QSysInfo::machineHostName());
    EXPECT_EQ(command, QStringLiteral("# /: restore into the drive mounted at /mnt\n"
                                      "bsdtar -xpf \"$(ls -d %1 | tail -n 1)volume-1.tar.zst\" -C /mnt\n"
                                      "# /home: restore into the drive mounted at /mnt\n"
                                      "bsdtar -xpf \"$(ls -d %1 | tail -n 1)volume-2.tar.zst\" -C /mnt\n")
                           .arg(versions));
    EXPECT_EQ(job.JobStatus.load(), jsNone);
}

TEST_F(DriveImageWindowsTest, RestoreIntoAFolderRunsTheToolOnTheChosenVersion)
{
    qputenv("PATH", (TestEnv::BinDir() + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
    const QString source = path(QStringLiteral("source"));
    TestEnv::WriteFile(source + QStringLiteral("/a.txt"), "first");
    TJob_DriveImage job(QStringLiteral("J"));
    job.SourceDrivesList = {source};
    job.DestinationSettings.LocalOrExternalDrive.Disk = path(QStringLiteral("dest"));
    job.DestinationSettings.LocalOrExternalDrive.Subfolder = QString();
    for (const char *content : {"first", "second"}) {
        TestEnv::WriteFile(source + QStringLiteral("/a.txt"), content);
        job.JobStatus.store(jsRunning);
        job.OptionsToJobOptions();
        BackupInThread(job, LocateImageTool());
        ASSERT_EQ(job.LastJobResult.ErrorsCount, 0) << job.RunLogSnapshot().join(QLatin1Char('\n')).toStdString();
    }
    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    QStringList points;
    ModalScript script;
    script.Then([](QDialog &d) {
              auto *w = qobject_cast<TfrmRestore_DriveImage *>(&d);
              EXPECT_NE(w, nullptr);
              if (w)
                  w->btRestoreIntoFolder->click();
              return d.result();
          })
        .Then([&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Choose an output directory"));
            return AnswerFileDialog(d, out);
        })
        .Then([&](QDialog &d) {
            auto *w = qobject_cast<TfrmRestoreList *>(&d);
            EXPECT_NE(w, nullptr);
            if (!w)
                return 0;
            for (int i = 0; i < w->ListBox1()->count(); ++i)
                points << w->ListBox1()->item(i)->text();
            w->ListBox1()->setCurrentRow(0);
            w->btOK()->click();
            return w->result();
        });
    RestoreDriveImageJob(job, nullptr);
    ASSERT_TRUE(JobWorker::WaitForRunToEnd(job, 120000));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(points.size(), 2);
    EXPECT_EQ(job.LastJobResult.ErrorsCount, 0) << job.RunLogSnapshot().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TestEnv::ReadFile(out + source + QStringLiteral("/a.txt")), QByteArray("first")) << "the older version";
}

} // namespace
