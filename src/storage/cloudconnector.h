#pragma once
// The connector of cloud destinations (dtCloud): the job's service is found
// by its name ("DropBox", "Google Drive", "One Drive") among the services
// added here, each a CloudDrive factory (clouddrive.h). Connecting reads the
// service's refresh token, opens the drive with the job's proxy and proves
// access; the job's folder is the cloud subfolder and the job name, a
// relative "/"-separated path. Uploads are atomic (the service commits a
// file whole) and read a staged copy, so that an upload in chunks, which
// may resume, reads a file that does not change under it.
#include "cloud/cloudservice.h"
#include "storage/clouddrive.h"
#include "storage/storageconnector.h"

#include <map>

class CloudConnector : public StorageConnector {
public:
    // Adds (or replaces) the drive of a service.
    void AddService(CloudService service, CloudDriveFactory factory);
    bool HasService(CloudService service) const { return m_services.count(service) != 0; }

    ConnectorCapabilities Capabilities() const override;
    // A name no added service answers to is ConnectionFailed ("This kind of
    // destination is not available."). Any failure of the token file, the
    // client or the access test is ConnectionFailed with its message; a job
    // without a usable authorization fails with the session-expired message
    // naming the service.
    StorageConnection Connect(StorageHost &host) override;

private:
    std::map<CloudService, CloudDriveFactory> m_services;
};

// Whether jobs can back up to `service` in this build (its drive is added
// to the registered cloud connector).
bool CloudServiceAvailable(CloudService service);

// The service a job's service name stands for (exact, letter case too).
std::optional<CloudService> CloudServiceOfName(const QString &serviceName);

// The job's folder for a cloud subfolder and a job name: the subfolder
// without its outer "/" characters, "/" and the name ("backups/Docs"; the
// name alone for the root).
QString CloudJobFolder(const QString &subfolder, const QString &jobName);

// The session-expired message of a job, naming the service as the cloud
// tools' menu does ("DropBox"), translated by the job.
QString CloudSessionExpiredText(const StorageHost &host, CloudService service);
