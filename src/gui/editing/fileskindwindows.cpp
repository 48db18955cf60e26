#include "gui/editing/kindwindows.h"

#include "engine/common/jobkindengine.h"
#include "gui/editing/filesrestore.h"
#include "gui/editing/fileswizard.h"
#include "jobs/jobkinds.h"

JobKindWindows FilesAndFoldersWindows()
{
    JobKindWindows windows;
    windows.Wizard = [](TJob &job, const QString &caption, bool clear, QWidget *parent) {
        return RunFilesWizard(AsKindJob<TJob_FilesAndFolders>(job), caption, clear, parent);
    };
    windows.Restore = [](TJob &job, QWidget *parent) { RestoreFilesJob(AsKindJob<TJob_FilesAndFolders>(job), parent); };
    return windows;
}
