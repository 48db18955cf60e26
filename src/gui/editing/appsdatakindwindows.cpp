#include "gui/editing/kindwindows.h"

#include "base/appstate.h"
#include "engine/common/jobkindengine.h"
#include "gui/common/messagedialog.h"
#include "gui/editing/appsrestore.h"
#include "gui/editing/appswizard.h"
#include "jobs/jobkinds.h"
#include "options/options.h"

JobKindWindows AppsDataWindows()
{
    JobKindWindows windows;
    windows.Wizard = [](TJob &job, const QString &caption, bool clear, QWidget *parent) {
        return RunAppsDataWizard(AsKindJob<TJob_AppsData>(job), caption, clear, parent);
    };
    windows.Restore = [](TJob &job, QWidget *parent) { RestoreAppsDataJob(AsKindJob<TJob_AppsData>(job), parent); };
    windows.ConfirmBackup = [](TJob &, QWidget *parent) {
        ShowMessageDialog(
            Translate(QStringLiteral("Make sure the related applications are not running. Then click \"OK\" to continue.")),
            mtWarning, mbOK, 0, parent);
        return true;
    };
    windows.ConfirmRestore = [](TJob &, const std::function<bool()> &anyJobActive, QWidget *parent) {
        const QString text =
            Translate(QStringLiteral("Make sure the related applications are already installed. You need to run them at "
                                     "least once so that they create all the necessary directories.")) +
            QLatin1Char('\n') +
            Translate(QStringLiteral("If the applications support cloud synchronization, please disable it.")) +
            QStringLiteral("\n\n") +
            Translate(QStringLiteral("If this is done, then close all running applications, and click OK to start the "
                                     "restore procedure."));
        if (ShowMessageDialog(text, mtWarning, mbOKCancel, 0, parent) != mrOk)
            return false;
        // The restore needs no other rights here, so it runs in this
        // instance; it must not run beside other jobs.
        if (!AppState::CommandLineRun && anyJobActive()) {
            ShowErrorDialog(Translate(QStringLiteral("Some jobs are currently running.")), parent);
            return false;
        }
        return true;
    };
    return windows;
}
