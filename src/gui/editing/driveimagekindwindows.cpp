#include "gui/editing/kindwindows.h"

#include "gui/common/messagedialog.h"
#include "options/options.h"

JobKindWindows DriveImageWindows()
{
    JobKindWindows windows;
    // An image is restored over the drives other jobs read and write.
    windows.ConfirmRestore = [](TJob &, const std::function<bool()> &anyJobActive, QWidget *parent) {
        if (!anyJobActive())
            return true;
        ShowErrorDialog(Translate(QStringLiteral("Some jobs are currently running.")), parent);
        return false;
    };
    return windows;
}
