#include "app/compositionroot.h"

#include "storage/localconnector.h"
#include "storage/shareconnector.h"

#include <memory>

void RegisterBuiltInParts()
{
    RegisterStorageConnector(dtLocalOrExternalDrive, std::make_shared<LocalFolderConnector>());
    RegisterStorageConnector(dtNetwork, std::make_shared<NetworkShareConnector>());
}
