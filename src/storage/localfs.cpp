#include "storage/localfs.h"

#include "base/paths.h"
#include "platform/localfiles.h"
#include "storage/destinationerror.h"

namespace {

// Throws the destination error of a failed primitive; 0 is no failure.
void Check(int code)
{
    if (code != 0)
        ThrowDestinationError(code);
}

} // namespace

DestinationFileSystem::Info LocalFileSystem::Stat(const QString &path)
{
    LocalFiles::Status status;
    Check(LocalFiles::Stat(path, &status));
    Info info;
    info.exists = status.exists;
    info.isFolder = status.isFolder;
    info.isLink = status.isLink;
    info.readOnly = status.readOnly;
    info.size = status.size;
    return info;
}

void LocalFileSystem::ClearReadOnly(const QString &path)
{
    Check(LocalFiles::AllowOwnerWrite(path));
}

void LocalFileSystem::Upload(const QString &localPath, const QString &remotePath,
                             const LocalCopyOptions &options)
{
    CopyLocalFile(ToLongPath(localPath), ToLongPath(remotePath), options);
}

void LocalFileSystem::Download(const QString &remotePath, const QString &localPath,
                               const LocalCopyOptions &options)
{
    if (m_linkFreeRoot.isEmpty()) {
        CopyLocalFile(ToLongPath(remotePath), ToLongPath(localPath), options);
        return;
    }
    LocalCopyOptions o = options;
    o.linkFreeBelow = ToLongPath(m_linkFreeRoot);
    CopyLocalFile(ToLongPath(remotePath), ToLongPath(localPath), o);
}

void LocalFileSystem::RemoveFile(const QString &path)
{
    Check(LocalFiles::RemoveFile(path));
}

void LocalFileSystem::RemoveEmptyFolder(const QString &path)
{
    Check(LocalFiles::RemoveEmptyFolder(path));
}

void LocalFileSystem::RemoveTree(const QString &path)
{
    Check(LocalFiles::RemoveTree(path));
}

void LocalFileSystem::MakePath(const QString &path)
{
    Check(LocalFiles::MakePath(path));
}

void LocalFileSystem::Rename(const QString &from, const QString &to)
{
    Check(LocalFiles::RenameNoReplace(from, to));
}
