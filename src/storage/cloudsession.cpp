#include "storage/cloudsession.h"

#include "base/paths.h"
#include "cloud/clouderrors.h"
#include "cloud/tokenfile.h"
#include "platform/localcopy.h"
#include "storage/destinationerror.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString ParentOf(const QString &servicePath)
{
    const qsizetype slash = servicePath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : servicePath.left(slash);
}

QString NameOf(const QString &servicePath)
{
    return servicePath.mid(servicePath.lastIndexOf(QLatin1Char('/')) + 1);
}

// The drive's progress as the job's: percent and the cancel flag.
CloudDriveProgress ProgressOf(FileOperationContext &ctx)
{
    return [&ctx](qint64 position, qint64 total) {
        ctx.Progress(total > 0 ? int(qBound(qint64(0), position * 100 / total, qint64(100))) : 0);
        return ctx.CancelRequested();
    };
}

// Runs one call of the drive, turning the service's "wait" into the
// storage layer's.
template <typename F>
auto Calling(F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const CloudThrottleError &e) {
        throw DestinationThrottled(e.message(), e.WaitSeconds());
    }
}

} // namespace

CloudStorageSession::CloudStorageSession(CloudService service, std::unique_ptr<CloudDrive> drive,
                                         QString refreshTokenRead)
    : m_service(service), m_drive(std::move(drive)), m_refreshTokenRead(std::move(refreshTokenRead))
{
}

QString CloudStorageSession::ServicePath(const QString &remotePath)
{
    return remotePath.startsWith(QLatin1Char('/')) ? remotePath : QLatin1Char('/') + remotePath;
}

QString CloudStorageSession::ShownPath(const QString &remotePath) const
{
    return ServicePath(remotePath);
}

TOperationResult CloudStorageSession::Perform(FileOperationContext &ctx, TFileOperationType op,
                                              const QString &localPath, const QString &remotePath)
{
    const QString path = ServicePath(remotePath);
    switch (op) {
    case atCopyFromLocalToRemoteFile:
        return Upload(ctx, localPath, path);
    case atCopyFromRemoteToLocalFile:
        Download(ctx, localPath, path);
        return orSuccess;
    case atRemoveRemoteFile:
        ctx.LogFileLine(QStringLiteral("Removing the file:"), path);
        Calling([&] { m_drive->RemoveFile(path); });
        return orSuccess;
    case atRemoveRemoteEmptyFolder:
        ctx.LogEvent(QStringLiteral("Removing the empty directory:"), path);
        Calling([&] { m_drive->RemoveEmptyFolder(path); });
        return orSuccess;
    case atRemoveRemoteNotEmptyFolder:
        ctx.LogEvent(QStringLiteral("Removing not empty directory:"), path);
        Calling([&] { m_drive->RemoveTree(path); });
        return orSuccess;
    case atCreateRemoteFolder:
        ctx.LogEvent(QStringLiteral("Creating the directory:"), path);
        Calling([&] { m_drive->CreateFolder(path); });
        return orSuccess;
    case atRenameRemoteFolder:
    case atRenameRemoteFile: {
        ctx.LogEvent(op == atRenameRemoteFolder ? QStringLiteral("Renaming the directory:")
                                                : QStringLiteral("Renaming the file:"),
                     path);
        const QString target = ServicePath(localPath);
        // A rename gives a new name in the same folder; a move elsewhere
        // would be another operation.
        if (ParentOf(target) != ParentOf(path))
            throw QvError(QStringLiteral("A rename keeps the entry in its folder: ") + target);
        try {
            Calling([&] { m_drive->Rename(path, NameOf(target)); });
        } catch (const CloudItemMissing &) {
            throw DestinationEntryMissing(ctx.Translate(QStringLiteral("The file does not exist.")) + QLatin1Char(' ')
                                          + path);
        }
        return orSuccess;
    }
    default:
        // The ZIP steps and the two display values never reach a destination.
        return orSuccess;
    }
}

TOperationResult CloudStorageSession::Upload(FileOperationContext &ctx, const QString &localPath,
                                             const QString &path)
{
    ctx.LogUploadLine(QStringLiteral("Uploading:"), localPath);
    QFile file(localPath);
    const QFileInfo info(localPath);
    if (!info.exists() || info.isDir()) {
        ctx.LogMissingLocalFile(localPath, true);
        return orERROR_LocalAccess;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw LocalCopyError(LocalCopyError::Source, file.error() == QFileDevice::PermissionsError ? EACCES : EIO,
                             file.errorString() + QStringLiteral(": ") + localPath);
    const qint64 size = file.size();
    ctx.AddToBackupSize(size);
    const QDateTime modified = info.lastModified().toUTC();
    Calling([&] { m_drive->Upload(&file, size, path, modified, ProgressOf(ctx)); });
    return orSuccess;
}

void CloudStorageSession::Download(FileOperationContext &ctx, const QString &localPath, const QString &path)
{
    ctx.LogFileLine(QStringLiteral("Downloading the file:"), path);
    const QFileInfo existing(localPath);
    if (existing.exists() && !existing.isSymLink() && !existing.isWritable())
        QFile::setPermissions(localPath, existing.permissions() | QFileDevice::WriteOwner);
    // The file appears under its name only when it arrived whole: a cut
    // transfer leaves the earlier file (or none), never a part.
    QSaveFile out(localPath);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw LocalCopyError(LocalCopyError::Target, EACCES, out.errorString());
    QDateTime modified;
    try {
        modified = Calling([&] { return m_drive->Download(path, &out, ProgressOf(ctx)); });
    } catch (const CloudItemMissing &) {
        out.cancelWriting();
        throw DestinationEntryMissing(ctx.Translate(QStringLiteral("The file does not exist.")) + QLatin1Char(' ')
                                      + path);
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    if (!out.flush())
        throw LocalCopyError(LocalCopyError::Target, EIO, out.errorString());
    // The set's own files may hold passwords and every backed-up name.
    if (FileOperationContext::IsInternalFile(path))
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (modified.isValid())
        out.setFileTime(modified, QFileDevice::FileModificationTime);
    if (!out.commit())
        throw LocalCopyError(LocalCopyError::Target, EIO, out.errorString());
}

std::optional<bool> CloudStorageSession::FolderExists(const QString &remotePath)
{
    try {
        return m_drive->FolderExists(ServicePath(remotePath));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void CloudStorageSession::Disconnect()
{
    if (!m_drive)
        return;
    const QString token = m_drive->RefreshToken();
    m_drive.reset();
    // Written back only when the run changed it: a sign-in made while the
    // job ran is never overwritten with the token it replaced.
    if (token == m_refreshTokenRead)
        return;
    QString error;
    if (!RefreshTokenFile::Write(m_service, token, &error))
        throw QvError(error);
}
