#include "app/compositionroot.h"

#include "engine/appsdata/appsdatakind.h"
#include "engine/common/jobkindregistry.h"
#include "engine/driveimage/driveimagekind.h"
#include "engine/files/filesengine.h"

void RegisterBuiltInParts()
{
    // Job kinds.
    JobKinds::Register(jkFilesAndFolders, FilesAndFoldersKind());
    JobKinds::Register(jkDriveImage, DriveImageKind());
    JobKinds::Register(jkAppsData, AppsDataKind());
}
