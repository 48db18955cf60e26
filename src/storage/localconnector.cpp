#include "storage/localconnector.h"

#include "base/paths.h"
#include "storage/folderstorage.h"

#include <QFileInfo>

ConnectorCapabilities LocalFolderConnector::Capabilities() const
{
    ConnectorCapabilities c;
    c.uploadsAtomically = true;
    c.hasLocalPath = true;
    c.needsTempStaging = false;
    return c;
}

StorageConnection LocalFolderConnector::Connect(StorageHost &host)
{
    const TLocalOrExternalDriveSettings &s = host.Destination().LocalOrExternalDrive;
    QString sub = s.Subfolder;
    if (sub.startsWith(QLatin1Char('/')))
        sub.remove(0, 1);
    const QString base = JoinPath(s.Disk, sub);
    host.LogFileEvent(QStringLiteral("Connecting to the external drive. Directory:"), base);
    if (base.isEmpty() || !QFileInfo(ToLongPath(base)).isDir())
        return StorageConnection::Failed(ConnectResult::Failure::DirectoryMissing,
                                         host.Translate(QStringLiteral("The directory does not exist:"))
                                             + QLatin1Char(' ') + base);
    return StorageConnection::Opened(std::make_unique<LocalStorageSession>(base), JoinPath(base, host.JobName()));
}
