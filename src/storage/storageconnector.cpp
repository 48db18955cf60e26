#include "storage/storageconnector.h"

#include <QMutex>
#include <QMutexLocker>
#include <map>

StorageConnection StorageConnection::Opened(std::unique_ptr<StorageSession> session, QString jobFolderPath)
{
    StorageConnection c;
    c.session = std::move(session);
    c.jobFolderPath = std::move(jobFolderPath);
    return c;
}

StorageConnection StorageConnection::Failed(ConnectResult::Failure failure, QString message,
                                            QStringList extraLogLines, QString shortText)
{
    StorageConnection c;
    c.failure = failure;
    c.message = std::move(message);
    c.extraLogLines = std::move(extraLogLines);
    c.shortText = std::move(shortText);
    return c;
}

namespace {

struct Registry {
    QMutex mutex;
    std::map<TDestinationType, std::shared_ptr<StorageConnector>> connectors;
};

Registry &TheRegistry()
{
    static Registry r;
    return r;
}

} // namespace

void RegisterStorageConnector(TDestinationType kind, std::shared_ptr<StorageConnector> connector)
{
    Registry &r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    if (connector)
        r.connectors[kind] = std::move(connector);
    else
        r.connectors.erase(kind);
}

std::shared_ptr<StorageConnector> FindStorageConnector(TDestinationType kind)
{
    Registry &r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.connectors.find(kind);
    return it == r.connectors.end() ? nullptr : it->second;
}

ConnectorCapabilities CapabilitiesOf(TDestinationType kind)
{
    const std::shared_ptr<StorageConnector> connector = FindStorageConnector(kind);
    return connector ? connector->Capabilities() : ConnectorCapabilities();
}
