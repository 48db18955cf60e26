#pragma once
// The connector of a network share (dtNetwork): the UNC path of the
// settings, reached with their user name and password through
// libsmbclient; the job's folder lies in the share's folder, which must
// exist. Uploads are atomic (written under a temporary name and renamed);
// the job's folder is no local path.
#include "storage/storageconnector.h"

class NetworkShareConnector : public StorageConnector {
public:
    ConnectorCapabilities Capabilities() const override;
    // Logs "Connecting to the network. Directory: <UNC path without
    // credentials>". A connection that fails is ConnectionFailed with the
    // connection's last error (networkconnection.h); a share already
    // connected under other credentials ("Multiple connections to") adds
    // the hint line and an empty line, and tells callers to read the log.
    // A missing folder is DirectoryMissing. Throws QvError when the folder
    // cannot be asked for (the frame reports it as ConnectionFailed).
    StorageConnection Connect(StorageHost &host) override;
};

// The failed connection for a network share's last error (as Connect
// returns it).
StorageConnection NetworkShareConnectFailure(StorageHost &host, const QString &lastError);
