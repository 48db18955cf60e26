#pragma once
// The connector of a local or external drive (dtLocalOrExternalDrive): the
// job's folder lies in the destination folder Disk + Subfolder, which must
// exist. Uploads are atomic (written under a temporary name and renamed)
// and the job's folder is a local path.
#include "storage/storageconnector.h"

class LocalFolderConnector : public StorageConnector {
public:
    ConnectorCapabilities Capabilities() const override;
    // Logs "Connecting to the external drive. Directory: <folder>"; a
    // missing folder is DirectoryMissing ("The directory does not exist:
    // <folder>"). Throws nothing.
    StorageConnection Connect(StorageHost &host) override;
};
