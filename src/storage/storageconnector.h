#pragma once
// A destination kind's connector: it opens the job's destination and says
// what the engine may rely on there. One connector per kind (local or
// external drive, network share, FTP server, cloud service), registered for
// its TDestinationType at the program's composition root
// (app/compositionroot.h); TJob::ConnectToStorage looks it up. Nothing is
// registered by this layer itself.
#include "jobs/connectresult.h"
#include "jobs/jobtypes.h"
#include "storage/storagesession.h"

#include <QString>
#include <QStringList>
#include <memory>

class StorageHost;

// What the engine asks of a destination kind instead of testing its type.
struct ConnectorCapabilities {
    // An upload never shows a partial file under its name: it is written
    // under a temporary name beside its target and renamed when complete.
    bool uploadsAtomically = false;
    // The job's folder is a path of the local file system (the engine keeps
    // the backup set out of a backup of its own source folders).
    bool hasLocalPath = false;
    // Uploads read a staged copy in the job's temporary folder, so that a
    // long transfer reads a stable file; a kind without it copies straight
    // from the source.
    bool needsTempStaging = true;
};

// The outcome of Connect: an open session and the job's folder, or a
// failure. Only the frame (TJob::ConnectToStorage) writes a failure to the
// run log: "ERROR: " + message (line breaks removed, counted), then the
// extra lines as they stand.
struct StorageConnection {
    std::unique_ptr<StorageSession> session;
    QString jobFolderPath;

    ConnectResult::Failure failure = ConnectResult::Failure::None;
    QString message;
    QStringList extraLogLines;
    // What the callers show instead of the message (a text that points to
    // the log); empty: the message.
    QString shortText;

    static StorageConnection Opened(std::unique_ptr<StorageSession> session, QString jobFolderPath);
    static StorageConnection Failed(ConnectResult::Failure failure, QString message,
                                    QStringList extraLogLines = {}, QString shortText = {});
};

class StorageConnector {
public:
    virtual ~StorageConnector() = default;

    virtual ConnectorCapabilities Capabilities() const = 0;

    // Opens the destination of the job behind `host` (its settings in
    // host.Destination(), its folder named host.JobName()): logs the kind's
    // "Connecting" line through the host, connects, and returns the session
    // with the job's folder path. An expected failure (the destination
    // folder missing, the server refusing) is returned as a failed
    // connection, with everything the connector created released. Any other
    // fault may throw QvError (or std::exception); the frame reports it as
    // ConnectionFailed with its message. Makes no retry: a caller that waits
    // for a destination calls again.
    virtual StorageConnection Connect(StorageHost &host) = 0;
};

// Installs the connector of a destination kind (replacing an earlier one;
// null removes it). Thread-safe; called at start-up by the composition root
// and by tests that put a connector of their own in place.
void RegisterStorageConnector(TDestinationType kind, std::shared_ptr<StorageConnector> connector);
// The connector of a kind, or null when none is registered.
std::shared_ptr<StorageConnector> FindStorageConnector(TDestinationType kind);
// The capabilities of a kind's connector; for a kind without one, the
// defaults above (nothing assumed).
ConnectorCapabilities CapabilitiesOf(TDestinationType kind);
