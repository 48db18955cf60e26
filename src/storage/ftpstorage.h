#pragma once
// An FTP destination: every operation of the storage primitive on an FTP or
// FTPS server, through one FtpClient whose connection is kept between
// operations. Paths are "/"-separated server paths, each name mapped as the
// server stores it (ftpnames.h). A failed attempt drops
// the connection and the next attempt logs in again, so a server that went
// away and came back is met on the retry.
#include "storage/ftpclient.h"
#include "storage/storagesession.h"

#include <memory>

class FtpStorageSession : public StorageSession {
public:
    explicit FtpStorageSession(std::unique_ptr<FtpClient> client) : m_client(std::move(client)) {}

    // Connects again when the connection was dropped (throws FtpError when
    // the server cannot be reached; the frame logs it and retries).
    void PrepareAttempt(FileOperationContext &ctx) override;
    // Throws QvError for a failure of the server; DestinationEntryMissing
    // for a download whose file is not there; DestinationNameRefused for a
    // name FTP cannot carry; LocalCopyError for the local side of a transfer.
    TOperationResult Perform(FileOperationContext &ctx, TFileOperationType op, const QString &localPath,
                             const QString &shownPath) override;
    std::optional<bool> FolderExists(const QString &remotePath) override;
    void AttemptFailed(FileOperationContext &ctx) override;
    void OperationFinished(FileOperationContext &ctx, bool cancelled) override;
    void Disconnect() override;

    FtpClient &Client() { return *m_client; }

private:
    TOperationResult Upload(FileOperationContext &ctx, const QString &localPath, const QString &remotePath);
    // `shownPath` as the engine names it, `remotePath` as the server stores it.
    TOperationResult Download(FileOperationContext &ctx, const QString &localPath, const QString &shownPath,
                              const QString &remotePath);

    std::unique_ptr<FtpClient> m_client;
};
