#pragma once
// The Google Drive part of the cloud destination: the shared id-addressed
// drive (indexeddrive.h) over TGoogleDrive, set up as a job's: Google's
// per-file scope set before the refresh token, the job's proxy (host and
// port), no raw log, and an authorization request that raises the
// session-expired message. A file is uploaded whole in one session; the
// item it replaces is deleted only after the new one is complete.
#include "cloud/googledrive.h"
#include "storage/indexeddrive.h"

class GoogleDriveDrive : public IndexedCloudDrive<TGDFileInfo> {
public:
    explicit GoogleDriveDrive(const CloudDriveSetup &setup);
    static std::unique_ptr<CloudDrive> Open(const CloudDriveSetup &setup);

    QString RefreshToken() const override { return m_client.RefreshToken(); }
    TGoogleDrive &Client() { return m_client; }

protected:
    void ListFolder(const QString &folderID, const std::function<void(TGDFileInfo *)> &add) override;
    TGDFileInfo *UploadFile(QIODevice *source, const QString &name, TGDFileInfo *parent, const QDateTime &modified) override;
    QDateTime DownloadFile(TGDFileInfo *file, QIODevice *sink) override;
    void DeleteItem(TGDFileInfo *item) override;
    TGDFileInfo *MakeFolder(const QString &name, TGDFileInfo *parent) override;
    void RenameItem(TGDFileInfo *item, const QString &newName) override;
    void SetProgress(const CloudDriveProgress &progress) override;

private:
    TGoogleDrive m_client;
};
