#include "app/compositionroot.h"

#include "engine/appsdata/appsdatakind.h"
#include "engine/common/jobkindregistry.h"
#include "engine/driveimage/driveimagekind.h"
#include "engine/files/filesengine.h"
#include "storage/ftpconnector.h"
#include "storage/cloudconnector.h"
#include "storage/dropboxdrive.h"
#include "storage/localconnector.h"
#include "storage/shareconnector.h"

#include <memory>

void RegisterBuiltInParts()
{
    // Destination kinds.
    RegisterStorageConnector(dtLocalOrExternalDrive, std::make_shared<LocalFolderConnector>());
    RegisterStorageConnector(dtNetwork, std::make_shared<NetworkShareConnector>());
    RegisterStorageConnector(dtFTP, std::make_shared<FtpConnector>());
    // Cloud destinations: one connector, one line per service. Google Drive
    // and OneDrive have their drives (storage/googledrivedrive.h,
    // onedrivedrive.h) but are not offered as destinations yet: several of
    // the backup set's safety rules (a missing chain folder, a start flag
    // that cannot be deleted, a replaced job file) do not hold on them yet,
    // and a destination that could lose a restore point is not offered.
    auto cloud = std::make_shared<CloudConnector>();
    cloud->AddService(CloudService::Dropbox, &DropboxDrive::Open);
    RegisterStorageConnector(dtCloud, cloud);

    // Job kinds.
    JobKinds::Register(jkFilesAndFolders, FilesAndFoldersKind());
    JobKinds::Register(jkDriveImage, DriveImageKind());
    JobKinds::Register(jkAppsData, AppsDataKind());
}
