#include "storage/cloudconnector.h"

#include "cloud/tokenfile.h"
#include "jobs/jobtext.h"
#include "storage/cloudsession.h"

void CloudConnector::AddService(CloudService service, CloudDriveFactory factory)
{
    m_services[service] = std::move(factory);
}

ConnectorCapabilities CloudConnector::Capabilities() const
{
    ConnectorCapabilities c;
    c.uploadsAtomically = true;
    c.hasLocalPath = false;
    c.needsTempStaging = true;
    return c;
}

bool CloudServiceAvailable(CloudService service)
{
    const auto connector = std::dynamic_pointer_cast<CloudConnector>(FindStorageConnector(dtCloud));
    return connector && connector->HasService(service);
}

std::optional<CloudService> CloudServiceOfName(const QString &serviceName)
{
    for (CloudService s : {CloudService::Dropbox, CloudService::GoogleDrive, CloudService::OneDrive}) {
        if (serviceName == CloudServices::MenuName(s))
            return s;
    }
    return std::nullopt;
}

QString CloudJobFolder(const QString &subfolder, const QString &jobName)
{
    qsizetype from = 0;
    qsizetype to = subfolder.size();
    while (from < to && subfolder.at(from) == QLatin1Char('/'))
        ++from;
    while (to > from && subfolder.at(to - 1) == QLatin1Char('/'))
        --to;
    const QString base = subfolder.mid(from, to - from);
    return base.isEmpty() ? jobName : base + QLatin1Char('/') + jobName;
}

QString CloudSessionExpiredText(const StorageHost &host, CloudService service)
{
    // clang-format off
    const QString text = host.Translate(QStringLiteral("The cloud session has expired. You have to authorize again. Open the Cloud Client, and choose \"%s\" in the dropdown menu of \"Connect\" button."));
    // clang-format on
    return FillPercentS(text, {CloudServices::MenuName(service)});
}

StorageConnection CloudConnector::Connect(StorageHost &host)
{
    const TCloudSettings &settings = host.Destination().Cloud;
    const std::optional<CloudService> service = CloudServiceOfName(settings.ServiceName);
    const auto found = service ? m_services.find(*service) : m_services.end();
    // A service this build has no client for cannot hold the backups: the
    // run stops here instead of reporting files it never sent.
    if (found == m_services.end() || !found->second)
        return StorageConnection::Failed(ConnectResult::Failure::KindNotAvailable,
                                         host.Translate(QStringLiteral("This kind of destination is not available.")));

    const QString jobFolder = CloudJobFolder(settings.Subfolder, host.JobName());
    CloudDriveSetup setup;
    setup.service = *service;
    setup.refreshToken = RefreshTokenFile::Read(*service);
    setup.proxy = host.Options().proxy;
    setup.jobFolder = CloudStorageSession::ServicePath(jobFolder);
    setup.wholeJobFolder = host.ReadsWholeJobFolder();
    // A job never signs in: the user does, in the cloud tools.
    const QString expired = CloudSessionExpiredText(host, *service);
    setup.authorizationNeeded = [expired] { throw QvError(expired); };

    // A failure of the client's set-up or of the access test throws; the
    // drive made so far goes with the stack.
    std::unique_ptr<CloudDrive> drive = found->second(setup);
    drive->CheckAccess();
    return StorageConnection::Opened(
        std::make_unique<CloudStorageSession>(*service, std::move(drive), setup.refreshToken), jobFolder);
}
