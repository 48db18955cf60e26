#pragma once
// The Dropbox part of the cloud destination: CloudDrive over TDropbox,
// which addresses items by path. The client is set up as a job's: the
// files scopes, no redirect, the job's proxy, no raw log, and an
// authorization request that raises the session-expired message. A refresh
// token that the service no longer accepts ends the same way, so that the
// user learns to sign in again instead of reading the token endpoint's reply.
#include "cloud/dropbox.h"
#include "storage/clouddrive.h"

class DropboxDrive : public CloudDrive {
public:
    explicit DropboxDrive(const CloudDriveSetup &setup);
    static std::unique_ptr<CloudDrive> Open(const CloudDriveSetup &setup);

    // Lists the root once.
    void CheckAccess() override;
    // An upload session in chunks of TDropbox::kJobChunkSize.
    void Upload(QIODevice *source, qint64 size, const QString &path, const QDateTime &modified,
                const CloudDriveProgress &progress) override;
    QDateTime Download(const QString &path, QIODevice *sink, const CloudDriveProgress &progress) override;
    void RemoveFile(const QString &path) override;
    void RemoveEmptyFolder(const QString &path) override;
    void RemoveTree(const QString &path) override;
    void CreateFolder(const QString &path) override;
    void Rename(const QString &path, const QString &newName) override;
    bool FolderExists(const QString &path) override;
    QString RefreshToken() const override { return m_client.RefreshToken(); }

    TDropbox &Client() { return m_client; }

private:
    template <typename F>
    auto Guarded(F &&call) -> decltype(call());
    void SetProgress(const CloudDriveProgress &progress);

    TDropbox m_client;
    std::function<void()> m_authorizationNeeded;
};
