#pragma once
// The connector of an FTP server (dtFTP): the job's FTP account (found by
// its ID in the job's options snapshot) with the options' proxy, plain FTP
// or explicit FTPS as the account says. The job's folder is the account's
// subfolder followed by the job's name, a "/"-separated server path; it
// need not exist yet. Uploads are atomic (a temporary name renamed when
// complete) and read a staged copy of the source, so that a long transfer
// sends a file that cannot change under it.
#include "storage/storageconnector.h"

class FtpConnector : public StorageConnector {
public:
    ConnectorCapabilities Capabilities() const override;
    // Logs "Connecting to the FTP: <account>(<host>); Subfolder: <subfolder>".
    // An account that is no longer there, proxy settings that cannot be
    // used and a server that cannot be reached or refuses the login are
    // ConnectionFailed with the reason. Throws nothing else.
    StorageConnection Connect(StorageHost &host) override;
};

// The job's folder on the server for a subfolder as the settings hold it
// ("", "/" or "/backups/", with or without the leading "/") and the job's name.
QString FtpJobFolderPath(const QString &subfolder, const QString &jobName);
