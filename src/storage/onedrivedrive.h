#pragma once
// The OneDrive part of the cloud destination: the shared id-addressed drive
// (indexeddrive.h) over TOneDrive, set up as a job's: the loopback redirect,
// the job's proxy (host and port), no raw log, and an authorization request
// that raises the session-expired message. Files go up in upload sessions of
// 9,830,400-byte fragments that replace an item of the same name when they
// complete; a retry of the same file on the same connection resumes its
// session. Names OneDrive does not take are refused before any request.
#include "cloud/onedrive.h"
#include "storage/indexeddrive.h"

class OneDriveDrive : public IndexedCloudDrive<TODFileInfo> {
public:
    explicit OneDriveDrive(const CloudDriveSetup &setup);
    static std::unique_ptr<CloudDrive> Open(const CloudDriveSetup &setup);

    QString RefreshToken() const override { return m_client.RefreshToken(); }
    TOneDrive &Client() { return m_client; }

protected:
    void ListFolder(const QString &folderID, const std::function<void(TODFileInfo *)> &add) override;
    TODFileInfo *UploadFile(QIODevice *source, const QString &name, TODFileInfo *parent, const QDateTime &modified) override;
    QDateTime DownloadFile(TODFileInfo *file, QIODevice *sink) override;
    void DeleteItem(TODFileInfo *item) override;
    TODFileInfo *MakeFolder(const QString &name, TODFileInfo *parent) override;
    void RenameItem(TODFileInfo *item, const QString &newName) override;
    void SetProgress(const CloudDriveProgress &progress) override;

private:
    TOneDrive m_client;
};
