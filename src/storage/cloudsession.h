#pragma once
// The open cloud destination of a connected job: the cloud column of the
// storage primitive written once over CloudDrive (clouddrive.h), so that
// every service logs, retries and fails alike.
//
// Paths: the engine's destination paths are relative ("backups/Docs/x");
// the service path, which the run log shows too, is "/" followed by them.
// Perform throws QvError for a destination failure (the frame retries),
// DestinationEntryMissing for a download whose file is not there, and
// DestinationThrottled when the service asks to wait (the frame's next
// attempt waits that long). Disconnect writes the refresh token back to the
// service's file when the run changed it.
#include "storage/clouddrive.h"
#include "storage/storagesession.h"

#include <memory>

class CloudStorageSession : public StorageSession {
public:
    CloudStorageSession(CloudService service, std::unique_ptr<CloudDrive> drive, QString refreshTokenRead);

    QString ShownPath(const QString &remotePath) const override;
    TOperationResult Perform(FileOperationContext &ctx, TFileOperationType op, const QString &localPath,
                             const QString &remotePath) override;
    std::optional<bool> FolderExists(const QString &remotePath) override;
    void Disconnect() override;

    // The service path of a destination path.
    static QString ServicePath(const QString &remotePath);

private:
    TOperationResult Upload(FileOperationContext &ctx, const QString &localPath, const QString &path);
    void Download(FileOperationContext &ctx, const QString &localPath, const QString &path);

    CloudService m_service;
    std::unique_ptr<CloudDrive> m_drive;
    QString m_refreshTokenRead;
};
