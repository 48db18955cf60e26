#include "storage/ftpconnector.h"

#include "net/proxy.h"
#include "storage/ftpstorage.h"

ConnectorCapabilities FtpConnector::Capabilities() const
{
    ConnectorCapabilities c;
    c.uploadsAtomically = true;
    c.hasLocalPath = false;
    c.needsTempStaging = true;
    return c;
}

QString FtpJobFolderPath(const QString &subfolder, const QString &jobName)
{
    QString base;
    for (const QString &name : subfolder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        base += QLatin1Char('/') + name;
    return base + QLatin1Char('/') + jobName;
}

StorageConnection FtpConnector::Connect(StorageHost &host)
{
    const TFTPSettings &s = host.Destination().FTP;
    const std::optional<TFTPAccount> account = host.FTPAccount(s.AccountID);
    if (!account)
        return StorageConnection::Failed(ConnectResult::Failure::ConnectionFailed,
                                         host.Translate(QStringLiteral("Related FTP record no longer exists.")));
    host.Log(host.Translate(QStringLiteral("Connecting to the FTP:")) + QLatin1Char(' ') + account->AccName
             + QLatin1Char('(') + account->Host + QStringLiteral("); ")
             + host.Translate(QStringLiteral("Subfolder:")) + QLatin1Char(' ') + s.Subfolder);

    QString proxyError;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(host.Proxy(), &proxyError);
    if (!proxy)
        return StorageConnection::Failed(ConnectResult::Failure::ConnectionFailed,
                                         QStringLiteral("The proxy settings cannot be used: ") + proxyError);
    auto client = std::make_unique<FtpClient>(FtpConnectionSettings::FromAccount(*account, *proxy));
    try {
        client->Connect();
    } catch (const FtpError &e) {
        // The client is destroyed on the way out, which closes what it opened.
        return StorageConnection::Failed(ConnectResult::Failure::ConnectionFailed, e.message());
    }
    return StorageConnection::Opened(std::make_unique<FtpStorageSession>(std::move(client)),
                                     FtpJobFolderPath(s.Subfolder, host.JobName()));
}
