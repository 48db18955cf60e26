#include "storage/shareconnector.h"

#include "storage/smbstorage.h"
#include "storage/uncpath.h"

namespace {

const char *const kMultipleConnections = "Multiple connections to";
const char *const kMultipleConnectionsHint =
    "Try to use the IP address of the remote server (instead of the hostname) in the UNC path. "
    "For example: \\\\IP_Address\\folder\\";

} // namespace

StorageConnection NetworkShareConnectFailure(StorageHost &host, const QString &lastError)
{
    if (lastError.contains(QLatin1String(kMultipleConnections))) {
        // A share already connected under other credentials: the server's
        // address instead of its name makes a connection of its own.
        return StorageConnection::Failed(
            ConnectResult::Failure::ConnectionFailed, lastError,
            {QStringLiteral("***** ") + host.Translate(QString::fromLatin1(kMultipleConnectionsHint)), QString()},
            host.Translate(QStringLiteral("Read the log for details.")));
    }
    return StorageConnection::Failed(ConnectResult::Failure::ConnectionFailed, lastError);
}

ConnectorCapabilities NetworkShareConnector::Capabilities() const
{
    ConnectorCapabilities c;
    c.uploadsAtomically = true;
    c.hasLocalPath = false;
    c.needsTempStaging = false;
    return c;
}

StorageConnection NetworkShareConnector::Connect(StorageHost &host)
{
    const TNetworkSettings &s = host.Destination().Network;
    // Credentials written into the address are never shown or logged.
    const QString shown = UncPathWithoutCredentials(s.UNCPath);
    host.LogFileEvent(QStringLiteral("Connecting to the network. Directory:"), shown);
    auto connection = std::make_unique<TNetworkPathConnection>();
    if (!connection->Connect(s.UNCPath, s.Username, s.Password)) {
        // The connection object is destroyed on the way out, which releases
        // everything it holds.
        return NetworkShareConnectFailure(host, connection->LastError());
    }
    const QString root = connection->Path().Canonical();
    auto session = std::make_unique<SmbStorageSession>(std::move(connection));
    // A failure to ask throws; the session is destroyed on the way out.
    if (!session->FileSystem().Stat(root).isFolder) {
        session->Connection().Disconnect(false);
        return StorageConnection::Failed(ConnectResult::Failure::DirectoryMissing,
                                         host.Translate(QStringLiteral("The directory does not exist:"))
                                             + QLatin1Char(' ') + shown);
    }
    return StorageConnection::Opened(std::move(session), root + QLatin1Char('/') + host.JobName());
}
