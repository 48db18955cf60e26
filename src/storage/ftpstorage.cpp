#include "storage/ftpstorage.h"

#include "base/zeroblocks.h"
#include "platform/localcopy.h"
#include "platform/sourcefile.h"
#include "storage/destinationerror.h"
#include "storage/ftpnames.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>

namespace {

FtpTransferControl TransferControl(FileOperationContext &ctx, qint64 knownTotal)
{
    FtpTransferControl control;
    control.cancel = &ctx.CancelFlag();
    control.progress = [&ctx, knownTotal](qint64 done, qint64 total) {
        ctx.Progress(TransferPercent(done, total > 0 ? total : knownTotal));
    };
    return control;
}

// A download's local file: written beside the target (LocalTargetFile),
// with the runs of zeros of a sparse file left as holes. The data arrives
// in pieces of any size; it is handed on in whole blocks, so that a block
// of zeros split over two pieces still becomes a hole.
class SparseTargetDevice : public QIODevice {
public:
    explicit SparseTargetDevice(LocalTargetFile &target) : m_target(target)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    const QString &failure() const { return m_failure; }
    // Writes what is still held back (the end of the file). Throws
    // LocalCopyError.
    void Finish()
    {
        m_target.WriteSkippingZeros(m_pending.constData(), size_t(m_pending.size()));
        m_pending.clear();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_pending.append(data, size);
        if (m_pending.size() < kBatch)
            return size;
        const qsizetype whole = m_pending.size() - m_pending.size() % kHoleBlockSize;
        try {
            m_target.WriteSkippingZeros(m_pending.constData(), size_t(whole));
        } catch (const QvError &e) {
            // Called from inside libcurl: the error stops the transfer and is
            // thrown again once it has.
            m_failure = e.message();
            setErrorString(e.message());
            return -1;
        }
        m_pending.remove(0, whole);
        return size;
    }

private:
    static constexpr qsizetype kBatch = 16 * kHoleBlockSize;
    LocalTargetFile &m_target;
    QByteArray m_pending;
    QString m_failure;
};

// Whether a refusal of the server is about the name itself: the reply code
// for a name that is not allowed (553), or a server that says the name is
// too long (Unix servers pass ENAMETOOLONG on as 550) or malformed (the
// text of Windows servers). No retry changes such a refusal.
bool RefusesTheName(const FtpError &e)
{
    if (e.kind() != FtpError::Refused)
        return false;
    if (e.replyCode() == 553)
        return true;
    const QString text = e.message();
    return text.contains(QLatin1String("name too long"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("syntax is incorrect"), Qt::CaseInsensitive);
}

// The client's errors in the terms the frame of FileOperation acts on: a
// name FTP cannot carry is skipped without retries, and a failure of the
// local file is no fault of the server.
[[noreturn]] void Rethrow(const FtpError &e, LocalCopyError::Side localSide)
{
    if (RefusesTheName(e))
        throw DestinationNameRefused(e.message());
    switch (e.kind()) {
    case FtpError::NameRefused:
        throw DestinationNameRefused(e.message());
    case FtpError::LocalFile:
        throw LocalCopyError(localSide, EIO, e.message());
    default:
        throw e;
    }
}

} // namespace

void FtpStorageSession::PrepareAttempt(FileOperationContext &)
{
    m_client->Connect();
}

TOperationResult FtpStorageSession::Perform(FileOperationContext &ctx, TFileOperationType op,
                                            const QString &localPath, const QString &shownPath)
{
    // The log shows the paths as the engine names them; the server gets
    // them as it stores them.
    const QString remotePath = FtpStoredPath(shownPath);
    try {
        switch (op) {
        case atCopyFromLocalToRemoteFile:
            return Upload(ctx, localPath, remotePath);
        case atCopyFromRemoteToLocalFile:
            return Download(ctx, localPath, shownPath, remotePath);
        case atRemoveRemoteFile:
            ctx.LogFileLine(QStringLiteral("Removing the file:"), shownPath);
            try {
                m_client->RemoveFile(remotePath);
            } catch (const FtpError &e) {
                if (e.kind() != FtpError::NotFound)
                    throw;
            }
            return orSuccess;
        case atRemoveRemoteEmptyFolder:
            ctx.LogEvent(QStringLiteral("Removing the empty directory:"), shownPath);
            try {
                m_client->RemoveEmptyFolder(remotePath);
            } catch (const FtpError &e) {
                if (e.kind() != FtpError::NotFound)
                    throw;
            }
            return orSuccess;
        case atRemoveRemoteNotEmptyFolder:
            ctx.LogEvent(QStringLiteral("Removing not empty directory:"), shownPath);
            try {
                m_client->RemoveTree(remotePath);
            } catch (const FtpError &e) {
                if (e.kind() != FtpError::NotFound)
                    throw;
            }
            return orSuccess;
        case atCreateRemoteFolder:
            ctx.LogEvent(QStringLiteral("Creating the directory:"), shownPath);
            m_client->MakePath(remotePath);
            return orSuccess;
        case atRenameRemoteFolder:
            ctx.LogEvent(QStringLiteral("Renaming the directory:"), shownPath);
            m_client->Rename(remotePath, FtpStoredPath(localPath));
            return orSuccess;
        case atRenameRemoteFile:
            ctx.LogEvent(QStringLiteral("Renaming the file:"), shownPath);
            m_client->Rename(remotePath, FtpStoredPath(localPath));
            return orSuccess;
        default:
            // The ZIP steps and the two display values never reach a destination.
            return orSuccess;
        }
    } catch (const FtpError &e) {
        Rethrow(e, op == atCopyFromRemoteToLocalFile ? LocalCopyError::Target : LocalCopyError::Source);
    }
}

TOperationResult FtpStorageSession::Upload(FileOperationContext &ctx, const QString &localPath,
                                           const QString &remotePath)
{
    ctx.LogUploadLine(QStringLiteral("Uploading the file:"), localPath);
    SourceFile::File source;
    if (!source.Open(localPath)) {
        if (source.failure() == SourceFile::OpenFailure::NotFound
            || source.failure() == SourceFile::OpenFailure::NotRegular) {
            ctx.LogMissingLocalFile(localPath, true);
            return orERROR_LocalAccess;
        }
        throw LocalCopyError(LocalCopyError::Source, source.code(), source.errorString());
    }
    const SourceFile::Info info = source.info();
    ctx.AddToBackupSize(info.size);
    QFile device;
    if (!device.open(source.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw LocalCopyError(LocalCopyError::Source, EIO, device.errorString() + QStringLiteral(": ") + localPath);
    m_client->Upload(device, info.size, remotePath, TransferControl(ctx, info.size));
    // The copy keeps the time of its source, as a copy to a folder does, so
    // that a restore gives the files back with their times (to the second,
    // which is all FTP carries).
    m_client->SetModificationTime(remotePath, QDateTime::fromSecsSinceEpoch(info.modifiedSecs, Qt::UTC));
    // The set's own files may hold passwords and the names of every
    // backed-up file: the user's alone on servers that let us say so.
    if (FileOperationContext::IsInternalFile(remotePath))
        m_client->SetPermissions(remotePath, 0600);
    return orSuccess;
}

TOperationResult FtpStorageSession::Download(FileOperationContext &ctx, const QString &localPath,
                                             const QString &shownPath, const QString &remotePath)
{
    ctx.LogFileLine(QStringLiteral("Downloading the file:"), shownPath);
    const std::optional<FtpEntry> entry = m_client->Stat(remotePath);
    if (!entry)
        throw DestinationEntryMissing(ctx.Translate(QStringLiteral("The file does not exist.")) + QLatin1Char(' ')
                                      + shownPath);
    // Something else in the file's place is not its absence: a caller that
    // starts anew only when a file is missing must not take this for that.
    if (entry->isFolder())
        throw QvError(SystemErrorMessage(EISDIR) + QStringLiteral(": ") + shownPath);
    if (entry->type == FtpEntry::Link) {
        // A link inside the backup set, which no backup makes: the server
        // would follow it, so it is never read, and no retry changes that.
        if (ctx.logError())
            ctx.host().LogError(ctx.Translate(QStringLiteral(
                                        "The backup holds a symbolic link, which is never followed:"))
                                + QLatin1Char(' ') + shownPath);
        return orERROR_LocalAccess;
    }
    // Written beside the target and named only when complete: a broken
    // transfer leaves the local file as it was.
    LocalTargetFile target(localPath, false);
    SparseTargetDevice device(target);
    try {
        m_client->Download(remotePath, device, TransferControl(ctx, entry->size));
    } catch (const FtpError &e) {
        if (!device.failure().isEmpty())
            throw LocalCopyError(LocalCopyError::Target, EIO, device.failure());
        if (e.kind() == FtpError::NotFound)
            throw DestinationEntryMissing(ctx.Translate(QStringLiteral("The file does not exist.")) + QLatin1Char(' ')
                                          + shownPath);
        throw;
    }
    device.Finish();
    const qint64 secs = entry->modified.isValid() ? entry->modified.toSecsSinceEpoch()
                                                  : QDateTime::currentSecsSinceEpoch();
    const timespec time{time_t(secs), 0};
    // The set's own files may hold passwords and every backed-up name: they
    // are the user's alone wherever they are copied.
    target.Commit(FileOperationContext::IsInternalFile(shownPath) ? 0600 : 0644, time, time);
    return orSuccess;
}

std::optional<bool> FtpStorageSession::FolderExists(const QString &remotePath)
{
    try {
        const std::optional<FtpEntry> entry = m_client->Stat(FtpStoredPath(remotePath));
        return entry && entry->isFolder();
    } catch (const QvError &) {
        return std::nullopt;
    }
}

void FtpStorageSession::AttemptFailed(FileOperationContext &)
{
    // Whatever the failure left of the connection, the next attempt starts
    // with a fresh login.
    m_client->Disconnect();
}

void FtpStorageSession::OperationFinished(FileOperationContext &, bool cancelled)
{
    // The server may still be busy with the aborted transfer.
    if (cancelled)
        m_client->Disconnect();
}

void FtpStorageSession::Disconnect()
{
    m_client->Disconnect();
}
