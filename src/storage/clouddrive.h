#pragma once
// What a cloud service adds to the shared cloud destination
// (cloudconnector.h, cloudsession.h): one small class per service over its
// client, addressing items by service path ("/" + names joined by "/"). The
// shared part does the rest alike for every service: the job folder path,
// the access test's failure, the log lines, local files, progress and
// cancel, throttling, the refresh token's way to and from its file.
//
// Every method raises on failure, as the clients do (cloud/clouderrors.h):
// CloudThrottleError and CloudCancelledError pass through as they are; a
// missing item that a method reads or relocates raises CloudItemMissing; a
// name the service does not allow raises DestinationNameRefused
// (storage/destinationerror.h), which no retry changes.
#include "base/errors.h"
#include "cloud/cloudservice.h"
#include "options/options.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

// The item a download, rename or folder removal names is not there.
class CloudItemMissing : public QvError {
public:
    using QvError::QvError;
};

// Bytes done and in all of the running transfer; returns true to cancel it.
using CloudDriveProgress = std::function<bool(qint64 position, qint64 total)>;

class CloudDrive {
public:
    virtual ~CloudDrive() = default;

    // Proves that the stored authorization works (and, for a service that
    // addresses items by id, learns the destination's content).
    virtual void CheckAccess() = 0;

    // Uploads `size` bytes of `source` to `path`, replacing a file there;
    // the file appears whole or not at all. `modified` (UTC) is the time the
    // service keeps as the file's own, given back by Download.
    virtual void Upload(QIODevice *source, qint64 size, const QString &path, const QDateTime &modified,
                        const CloudDriveProgress &progress) = 0;
    // Writes the file at `path` into `sink`; returns its own modification
    // time (UTC), invalid when the service keeps none.
    virtual QDateTime Download(const QString &path, QIODevice *sink, const CloudDriveProgress &progress) = 0;
    // Deletes a file; a file that is not there is no error.
    virtual void RemoveFile(const QString &path) = 0;
    // Deletes a folder that must be empty: a folder that still holds
    // something stays, and that is the error.
    virtual void RemoveEmptyFolder(const QString &path) = 0;
    // Deletes a folder with everything in it; one that is not there is no error.
    virtual void RemoveTree(const QString &path) = 0;
    // Creates a folder with its missing parents; one already there is no error.
    virtual void CreateFolder(const QString &path) = 0;
    // Gives the file or folder at `path` the name `newName` in its folder;
    // an entry of that name there is not replaced.
    virtual void Rename(const QString &path, const QString &newName) = 0;

    // Whether a folder is at `path`: false when nothing or a file is there.
    // Throws when the service cannot be asked.
    virtual bool FolderExists(const QString &path) = 0;

    // The refresh token as it stands now (a refresh may have renewed it).
    virtual QString RefreshToken() const = 0;
};

// What a service's drive is opened with.
struct CloudDriveSetup {
    CloudService service = CloudService::Dropbox;
    // From the service's token file; empty when there is none.
    QString refreshToken;
    TProxyOptions proxy;
    // The job's folder as a service path ("/backups/Docs").
    QString jobFolder;
    // The run reads the whole job folder (StorageHost::ReadsWholeJobFolder):
    // a service that indexes its content learns all of it, else only the
    // way to the job folder and the folder's own items.
    bool wholeJobFolder = true;
    // Called when the client needs an interactive authorization, which a
    // job never does: it raises the session-expired message.
    std::function<void()> authorizationNeeded;
};

using CloudDriveFactory = std::function<std::unique_ptr<CloudDrive>(const CloudDriveSetup &)>;
