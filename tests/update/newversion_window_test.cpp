// The new-version window offscreen: its texts, what Cancel and closing mean
// for the start, Update Now with its progress and Abort against the HTTPS
// site, the failure dialog, and the start-up step that shows it. Opening the
// installer or the download page is recorded, never done.
#include "app/startupupdatecheck.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/common/modalscript.h"
#include "gui/tools/newversion.h"
#include "gui/tools/optionswindow.h"
#include "gui_dialogs/dialogtestutil.h"
#include "options/options.h"
#include "support/testenv.h"
#include "updatetestenv.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Lets the window work until `done` holds (the download runs on its own
// thread and reports through the event loop).
bool WaitUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

class NewVersionWindowTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        m_folder = TestEnv::Root() + QStringLiteral("/newversion-%1").arg(++s_count);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        Options().General.PathForTempFiles = m_folder;
        m_opened.clear();
        TfrmNewVersion::SetOpenerForTests([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        TfrmNewVersion::SetOpenerForTests({});
        UpdateTest::TearDown();
    }

    NewVersionInfo InfoOf(const QString &site)
    {
        UseSite(UpdateServers::Site(site));
        QString error;
        const std::optional<NewVersionInfo> info =
            NewAppVersionExists(36, {}, std::chrono::steady_clock::now() + std::chrono::seconds(30), &error);
        EXPECT_TRUE(info.has_value()) << error.toStdString();
        return info.value_or(NewVersionInfo{});
    }

    QStringList Files() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }

    QString m_folder;
    QList<QUrl> m_opened;
    static inline int s_count = 0;
};

TEST_F(NewVersionWindowTest, ShowsTheNewsAsPlainTextInTheUsersLanguage)
{
    NewVersionInfo info;
    info.Version.Newest = 37;
    info.Version.Lowest = 30;
    info.Changes = {QStringLiteral("Faster backups"), QStringLiteral("<b>not bold</b>")};
    TfrmNewVersion window;
    window.SetNewVersion(info, {});
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" Quorvane"));
    EXPECT_EQ(window.lbMessage()->text(),
              QStringLiteral("The new version 3.7 is available\n\nWhat's new:\nFaster backups\n<b>not bold</b>"));
    EXPECT_EQ(window.lbMessage()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.btUpdateNow()->text(), QStringLiteral("Update Now"));
    EXPECT_EQ(window.btCancel()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(window.pbDownload()->isVisible());
    EXPECT_FALSE(window.MustUpdate);
    window.hide();

    ScopedLanguage german(QStringLiteral("de"));
    info.MustUpdate = true;
    window.SetNewVersion(info, {});
    window.show();
    EXPECT_TRUE(window.MustUpdate);
    EXPECT_EQ(window.lbMessage()->text(),
              QStringLiteral("Diese Version der Software ist veraltet. Sie müssen die aktuelle Version 3.7 "
                             "herunterladen, um die Software weiter zu verwenden.\n\nNeuigkeiten:\nFaster backups\n"
                             "<b>not bold</b>"));
    EXPECT_EQ(window.btUpdateNow()->text(), QStringLiteral("Jetzt aktualisieren"));
    EXPECT_EQ(window.btCancel()->text(), QStringLiteral("Abbrechen"));
    window.hide();
}

TEST_F(NewVersionWindowTest, ClosingWithoutUpdatingStartsTheProgramUnlessItMustUpdate)
{
    struct Case {
        const char *name;
        bool mustUpdate;
        bool pressCancel; // else the window's close button or Escape
        int resultTag;
    } cases[] = {
        {"new version, Cancel", false, true, 1},
        {"new version, closed", false, false, 1},
        {"out of date, Cancel", true, true, 0},
        {"out of date, closed", true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewVersionInfo info;
        info.Version.Newest = 37;
        info.MustUpdate = c.mustUpdate;
        TfrmNewVersion window;
        window.SetNewVersion(info, {});
        ModalScript script;
        script.Then([&c](QDialog &d) {
            if (c.pressCancel)
                ModalScript::Press(d, QStringLiteral("btCancel"));
            else
                d.reject();
            return -1;
        });
        EXPECT_EQ(ExecModal(window), c.resultTag);
        EXPECT_EQ(script.Unexpected(), 0);
        EXPECT_TRUE(m_opened.isEmpty());
    }
}

TEST_F(NewVersionWindowTest, UpdateNowDownloadsChecksAndOpensTheInstallerThenEndsTheProgram)
{
    struct Case {
        const char *site;
        int progressAtEnd; // a chunked reply has no length to measure against
    } cases[] = {{"newer", 100}, {"chunked", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site);
        SetUp();
        TfrmNewVersion window;
        window.SetNewVersion(InfoOf(QLatin1String(c.site)), {});
        int highest = 0;
        QObject::connect(window.pbDownload(), &QProgressBar::valueChanged, [&highest](int v) { highest = qMax(highest, v); });
        QString cancelDuring;
        bool updateNowEnabledDuring = true, progressVisibleDuring = false;
        ModalScript script;
        script.Then([&](QDialog &d) {
            ModalScript::Press(d, QStringLiteral("btUpdateNow"));
            cancelDuring = window.btCancel()->text();
            updateNowEnabledDuring = window.btUpdateNow()->isEnabled();
            progressVisibleDuring = window.pbDownload()->isVisible();
            EXPECT_TRUE(WaitUntil([&d] { return !d.isVisible(); }));
            return -1;
        });
        EXPECT_EQ(ExecModal(window), 0);
        EXPECT_EQ(script.Unexpected(), 0) << script.Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(cancelDuring, QStringLiteral("Abort"));
        EXPECT_FALSE(updateNowEnabledDuring);
        EXPECT_TRUE(progressVisibleDuring);
        EXPECT_EQ(highest, c.progressAtEnd);
        EXPECT_TRUE(window.MustUpdate);
        const QString installer = m_folder + QLatin1Char('/') + UpdateServers::InstallerName();
        EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(installer)});
        EXPECT_EQ(TestEnv::ReadFile(installer), UpdateServers::Installer());
        EXPECT_TRUE(QFileInfo(installer).isExecutable());
        EXPECT_EQ(Files(), QStringList{UpdateServers::InstallerName()});
    }
}

TEST_F(NewVersionWindowTest, AFailedOrAbortedDownloadLeavesNoFileShowsWhyAndOpensTheDownloadPage)
{
    enum Stop { None, AbortButton, CloseWindow };
    struct Case {
        const char *site;
        Stop stop;
        const char *reason;
    } cases[] = {
        {"wrongdigest", None, "The downloaded file does not match its published SHA-256 checksum."},
        {"cut", None, "transfer closed"},
        {"missing", None, "404"},
        {"trickle", AbortButton, "Download is cancelled. Please download manually."},
        {"trickle", CloseWindow, "Download is cancelled. Please download manually."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.stop));
        SetUp();
        TfrmNewVersion window;
        window.SetNewVersion(InfoOf(QLatin1String(c.site)), {});
        ModalScript script;
        script.Then([&](QDialog &d) {
            ModalScript::Press(d, QStringLiteral("btUpdateNow"));
            if (c.stop != None) {
                // Half the file has come: the bar shows it, and the window
                // waits for the rest until the user stops it.
                EXPECT_TRUE(WaitUntil([&window] { return window.pbDownload()->value() == 50; }));
                if (c.stop == AbortButton) {
                    EXPECT_EQ(window.btCancel()->text(), QStringLiteral("Abort"));
                    ModalScript::Press(d, QStringLiteral("btCancel"));
                } else {
                    d.reject();
                }
                EXPECT_TRUE(window.AbortButtonIsClicked);
            }
            EXPECT_TRUE(WaitUntil([&d] { return !d.isVisible(); }));
            return -1;
        });
        script.Answer(mrOk);
        EXPECT_EQ(ExecModal(window), 0);
        ASSERT_EQ(script.Seen().size(), 2);
        EXPECT_EQ(script.Seen()[1].Caption, MessageDialogCaption(mtError));
        const QString text = script.Seen()[1].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Failed to download update.\n\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        EXPECT_EQ(m_opened, QList<QUrl>{QUrl(UpdateServers::Site(QLatin1String(c.site)) + QStringLiteral("/download"))});
        EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(NewVersionWindowTest, TheStartGoesOnOnlyWhenNothingIsRequiredOrTheUserPostponesANewVersion)
{
    enum Answer { NoWindow, Cancel, UpdateNow };
    struct Case {
        const char *site;
        Answer answer;
        bool starts;
    } cases[] = {
        {"same", NoWindow, true},
        {"malformed-html", NoWindow, true},
        {"newer", Cancel, true},
        {"must", Cancel, false},
        {"newer", UpdateNow, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.answer));
        SetUp();
        UseSite(UpdateServers::Site(QLatin1String(c.site)));
        StartupUpdateCheck check;
        check.Start(36, {});
        ModalScript script;
        if (c.answer == Cancel)
            script.Then([](QDialog &d) {
                ModalScript::Press(d, QStringLiteral("btCancel"));
                return -1;
            });
        if (c.answer == UpdateNow)
            script.Then([](QDialog &d) {
                ModalScript::Press(d, QStringLiteral("btUpdateNow"));
                EXPECT_TRUE(WaitUntil([&d] { return !d.isVisible(); }));
                return -1;
            });
        EXPECT_EQ(AskForUpdateAtStart(check), c.starts);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(script.Unexpected(), 0);
        if (c.answer != NoWindow) {
            EXPECT_EQ(script.Seen().constFirst().ClassName, QStringLiteral("TfrmNewVersion"));
        }
        EXPECT_EQ(m_opened.size(), c.answer == UpdateNow ? 1 : 0);
    }
}

TEST_F(NewVersionWindowTest, TheSwitchOnTheGeneralPageIsOnByDefaultAndKeptOutsideTheOptionsFile)
{
    {
        QSettings s(QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
        s.remove(QStringLiteral("check_for_updates_at_startup"));
    }
    EXPECT_TRUE(CheckForUpdatesAtStartup());
    TOptions start;
    start.General.PathForTempFiles = m_folder;
    start.Logging.PathForLogFiles = m_folder;

    TfrmOptions window;
    // Runs the window: shows what it holds, sets the switch, presses `button`.
    const auto run = [&window, &start](bool setTo, const char *button, bool *shown, TOptions *result) {
        *result = start;
        QString text;
        ModalScript script;
        script.Then([&](QDialog &d) {
            QCheckBox *box = Child<QCheckBox>(d, "chCheckForUpdates");
            *shown = box->isChecked();
            text = box->text();
            box->setChecked(setTo);
            ModalScript::Press(d, QLatin1String(button));
            return -1;
        });
        const bool ok = window.Execute(*result);
        EXPECT_EQ(text, QStringLiteral("Check for updates at start-up"));
        EXPECT_EQ(script.Unexpected(), 0) << script.Messages().join(QLatin1Char('|')).toStdString();
        return ok;
    };
    bool shown = false;
    TOptions on, off, cancelled;
    ASSERT_TRUE(run(true, "btOK", &shown, &on));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(CheckForUpdatesAtStartup());
    ASSERT_TRUE(run(false, "btOK", &shown, &off));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(CheckForUpdatesAtStartup());
    // The options record, and so the options file, is the same either way.
    EXPECT_TRUE(on.General == off.General && on.Logging == off.Logging && on.Processing == off.Processing
                && on.Email == off.Email && on.Proxy == off.Proxy && on.ExcludedDirs == off.ExcludedDirs);
    // The window shows what is kept, and Cancel keeps it.
    EXPECT_FALSE(run(true, "btCancel", &shown, &cancelled));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(CheckForUpdatesAtStartup());
    SetCheckForUpdatesAtStartup(true);
}

} // namespace
