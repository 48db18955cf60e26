#include "gui/editing/kindwindows.h"

#include "engine/common/jobkindengine.h"
#include "gui/common/messagedialog.h"
#include "gui/editing/driveimagerestore.h"
#include "gui/editing/driveimagewizard.h"
#include "jobs/jobkinds.h"
#include "options/options.h"

JobKindWindows DriveImageWindows()
{
    JobKindWindows windows;
    windows.Wizard = [](TJob &job, const QString &caption, bool clear, QWidget *parent) {
        return RunDriveImageWizard(AsKindJob<TJob_DriveImage>(job), caption, clear, parent);
    };
    windows.Restore = [](TJob &job, QWidget *parent) { RestoreDriveImageJob(AsKindJob<TJob_DriveImage>(job), parent); };
    // An image is restored over the drives other jobs read and write.
    windows.ConfirmRestore = [](TJob &, const std::function<bool()> &anyJobActive, QWidget *parent) {
        if (!anyJobActive())
            return true;
        ShowErrorDialog(Translate(QStringLiteral("Some jobs are currently running.")), parent);
        return false;
    };
    return windows;
}
