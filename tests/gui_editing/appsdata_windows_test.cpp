// The application-data windows offscreen: the wizard's application tree and
// its mapping to the job, and the restore window driving a real in-place
// restore of a backup made by the engine.
#include "editingtestutil.h"
#include "enginetestutil.h"

#include "engine/appsdata/appcatalogue.h"
#include "engine/appsdata/appsbackuprun.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/editing/appsrestore.h"
#include "gui/editing/appsrestorelist.h"
#include "gui/editing/appswizard.h"
#include "support/testenv.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace EngineTest;

namespace {

class AppsDataWindowsTest : public ::testing::Test, public EngineFixture {
public:
    AppsDataWindowsTest() : EngineFixture("local") {}

protected:
    void SetUp() override
    {
        SetUpEngine();
        m_home = qEnvironmentVariable("HOME");
        QDir(m_home + QStringLiteral("/.presentapp")).removeRecursively();
        QDir(m_home + QStringLiteral("/.gone")).removeRecursively();
        QDir().mkpath(m_home + QStringLiteral("/.presentapp"));
        const QString catalogue = Root() + QStringLiteral("/catalogue");
        QDir().mkpath(catalogue);
        TestEnv::WriteFile(catalogue + QStringLiteral("/Editors.adp"),
                           "Present App\n%HOME%/.presentapp\n\nAbsent App\n%HOME%/.absentapp\n");
        TestEnv::WriteFile(catalogue + QStringLiteral("/Games.adp"), "Absent Game\n%SAVED_GAMES%/Game\n");
        SetAppCatalogueFolder(catalogue);
    }
    void TearDown() override
    {
        if (m_apps) {
            m_apps->Cancel();
            WaitForRunToEnd(*m_apps);
        }
        ForgetAppCatalogue();
        TearDownEngine();
    }
    TJob_AppsData &Apps()
    {
        if (!m_apps) {
            m_apps = std::make_unique<TJob_AppsData>(QStringLiteral("Apps"));
            Dest().Apply(m_apps->DestinationSettings);
        }
        return *m_apps;
    }

    QString m_home;
    std::unique_ptr<TJob_AppsData> m_apps;
};

TEST_F(AppsDataWindowsTest, TheWizardShowsPresentApplicationsByCategoryAndFillsTheJob)
{
    TfrmWizard_AppsDataBackup wizard;
    wizard.show();
    QTreeWidget *tree = wizard.tvApps();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *editors = tree->topLevelItem(0);
    QTreeWidgetItem *games = tree->topLevelItem(1);
    EXPECT_EQ(editors->text(0), QStringLiteral("Editors"));
    EXPECT_TRUE(editors->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(editors->flags() & Qt::ItemIsUserCheckable) << "categories carry no check box";
    ASSERT_EQ(editors->childCount(), 1) << "only the present application";
    EXPECT_EQ(editors->child(0)->text(0), QStringLiteral("Present App"));
    EXPECT_EQ(games->text(0), QStringLiteral("Games (No items found)"));
    EXPECT_TRUE(games->isDisabled());
    EXPECT_EQ(Child<QLabel>(wizard, "lbTotal")->text(),
              QStringLiteral("Total number of applications in the database: 3"));

    // Nothing checked: Next refuses.
    {
        ModalScript script;
        script.Answer(mrOk);
        wizard.Next();
        EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Please add one or more sources to the list")});
        EXPECT_EQ(wizard.CurrentPage(), TfrmWizard_AppsDataBackup::cardWizard_Sources);
    }

    // An edited job: its applications checked (one no longer present is
    // dropped on save), its destination and schedule kept.
    TJob_AppsData &job = Apps();
    job.AppNames = {QStringLiteral("Present App"), QStringLiteral("Absent App")};
    job.SchedulingSettings.SchedulingType = stDaysOfWeek;
    job.SchedulingSettings.DaysOfWeek[2] = true;
    job.SchedulingSettings.TimeTable = {QStringLiteral("10:00:00")};
    const TDestinationSettings destination = job.DestinationSettings;
    wizard.JobToControls(job);
    EXPECT_EQ(wizard.CheckedApplications(), QStringList{QStringLiteral("Present App")});
    {
        ModalScript script; // the destination folder exists: no message
        wizard.Next();
        wizard.Next();
        EXPECT_EQ(script.Unexpected(), 0);
    }
    ASSERT_EQ(wizard.CurrentPage(), TfrmWizard_AppsDataBackup::cardWizard_Scheduler);
    wizard.Save(2);
    EXPECT_EQ(wizard.result(), 2);
    TJob_AppsData saved(QStringLiteral("Saved"));
    wizard.ControlsToJob(saved);
    EXPECT_EQ(saved.AppNames, QStringList{QStringLiteral("Present App")});
    EXPECT_EQ(saved.DestinationSettings.DestinationType, destination.DestinationType);
    EXPECT_EQ(saved.DestinationSettings.LocalOrExternalDrive.Disk, destination.LocalOrExternalDrive.Disk);
    EXPECT_EQ(saved.DestinationSettings.LocalOrExternalDrive.Subfolder, destination.LocalOrExternalDrive.Subfolder);
    EXPECT_EQ(saved.SchedulingSettings.SchedulingType, stDaysOfWeek);
    EXPECT_TRUE(saved.SchedulingSettings.DaysOfWeek[2]);
    EXPECT_EQ(saved.SchedulingSettings.TimeTable, QStringList{QStringLiteral("10:00:00")});
}

TEST_F(AppsDataWindowsTest, TheRestoreWindowRestoresTheCheckedApplicationsInPlace)
{
    TestEnv::WriteFile(m_home + QStringLiteral("/.presentapp/settings.conf"), "as backed up");
    Apps().AppNames = {QStringLiteral("Present App")};
    ASSERT_TRUE(Backup(Apps()));
    ASSERT_TRUE(WaitForRunToEnd(Apps()));
    TestEnv::WriteFile(m_home + QStringLiteral("/.presentapp/settings.conf"), "changed");

    // Cancelled in the window: nothing happens to the data.
    {
        ModalScript script;
        script.Then([](QDialog &d) {
            auto *w = qobject_cast<TfrmRestoreList_AppsData *>(&d);
            EXPECT_NE(w, nullptr) << d.metaObject()->className();
            return w ? (w->btCancel()->click(), w->result()) : 0;
        });
        EXPECT_EQ(RestoreAppsDataJob(Apps()), RestoreStart::Cancelled);
        EXPECT_EQ(Apps().JobStatus.load(), jsNone);
        EXPECT_EQ(TestEnv::ReadFile(m_home + QStringLiteral("/.presentapp/settings.conf")), "changed");
    }

    QStringList shown;
    ModalScript script;
    script.Then([&shown](QDialog &d) {
        auto *w = qobject_cast<TfrmRestoreList_AppsData *>(&d);
        EXPECT_NE(w, nullptr) << d.metaObject()->className();
        if (!w)
            return 0;
        EXPECT_FALSE(w->IsLoading());
        EXPECT_EQ(w->windowTitle(), QStringLiteral(" Restore"));
        for (int i = 0; i < w->clApps()->count(); ++i) {
            shown.append(w->clApps()->item(i)->text());
            EXPECT_EQ(w->clApps()->item(i)->checkState(), Qt::Unchecked);
        }
        EXPECT_FALSE(w->btOK()->isEnabled()) << "nothing checked yet";
        w->clApps()->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(w->btOK()->isEnabled());
        w->btOK()->click();
        return w->result();
    });
    ASSERT_EQ(RestoreAppsDataJob(Apps()), RestoreStart::Started);
    ASSERT_TRUE(WaitForRunToEnd(Apps()));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Present App")});
    EXPECT_EQ(TestEnv::ReadFile(m_home + QStringLiteral("/.presentapp/settings.conf")), "as backed up");
    const QStringList aside = QDir(m_home).entryList({QStringLiteral(".presentapp - RENAMED ON *")},
                                                     QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(TestEnv::ReadFile(m_home + QLatin1Char('/') + aside.first() + QStringLiteral("/settings.conf")), "changed");
}

} // namespace
