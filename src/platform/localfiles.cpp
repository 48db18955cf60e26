#include "platform/localfiles.h"

#include "base/filenamecodec.h"
#include "base/paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFiles {

namespace {

QByteArray Native(const QString &path)
{
    return FileNameToBytes(ToLongPath(path));
}

int RemoveTreeAt(int dirfd, const char *name)
{
    struct stat st {};
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(dirfd, name, 0) == 0 || errno == ENOENT ? 0 : errno;

    // A folder without write permission keeps its entries: give it back.
    if ((st.st_mode & S_IWUSR) == 0)
        fchmodat(dirfd, name, st.st_mode | S_IWUSR | S_IXUSR, 0);
    int first = 0;
    const int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        first = errno;
    } else if (DIR *dir = fdopendir(fd)) {
        while (dirent *e = readdir(dir)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
                continue;
            const int r = RemoveTreeAt(::dirfd(dir), e->d_name);
            if (r != 0 && first == 0)
                first = r;
        }
        closedir(dir);
    } else {
        first = errno;
        ::close(fd);
    }
    if (unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0)
        first = errno;
    return first;
}

} // namespace

int Stat(const QString &path, Status *status)
{
    *status = Status();
    struct stat st {};
    if (lstat(Native(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    status->exists = true;
    status->isFolder = S_ISDIR(st.st_mode);
    status->isLink = S_ISLNK(st.st_mode);
    status->readOnly = (st.st_mode & S_IWUSR) == 0;
    status->size = st.st_size;
    return 0;
}

int AllowOwnerWrite(const QString &path)
{
    const QByteArray p = Native(path);
    struct stat st {};
    if (lstat(p.constData(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return 0;
    return chmod(p.constData(), (st.st_mode & 07777) | S_IWUSR) == 0 ? 0 : errno;
}

int RemoveFile(const QString &path)
{
    return unlink(Native(path).constData()) == 0 || errno == ENOENT ? 0 : errno;
}

int RemoveEmptyFolder(const QString &path)
{
    return rmdir(Native(path).constData()) == 0 || errno == ENOENT ? 0 : errno;
}

int RemoveTree(const QString &path)
{
    return RemoveTreeAt(AT_FDCWD, Native(path).constData());
}

int MakePath(const QString &path)
{
    const QByteArray p = Native(path);
    if (p.isEmpty())
        return ENOENT;
    // Walk down the components, creating what is missing.
    for (qsizetype i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/')
            continue;
        const QByteArray part = p.left(i);
        if (part.endsWith('/'))
            continue;
        if (mkdir(part.constData(), 0777) == 0)
            continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return err == EEXIST ? ENOTDIR : err;
    }
    return 0;
}

int RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = Native(from), b = Native(to);
    if (renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system has no no-replace rename: check, then rename.
    struct stat st {};
    if (lstat(b.constData(), &st) == 0)
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

QString ErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace LocalFiles
