#include "gui/shell/builtinwindows.h"

#include "gui/common/jobkindwindows.h"
#include "gui/editing/kindwindows.h"

void RegisterBuiltInWindows()
{
    JobKindWindowsRegistry::Register(jkFilesAndFolders, FilesAndFoldersWindows());
    JobKindWindowsRegistry::Register(jkDriveImage, DriveImageWindows());
    JobKindWindowsRegistry::Register(jkAppsData, AppsDataWindows());
}
