#include "platform/sourcefile.h"

#include "base/filenamecodec.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SourceFile {

namespace {

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

OpenFailure FailureOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return OpenFailure::NotFound;
    case EACCES:
    case EPERM:
        return OpenFailure::AccessDenied;
    case EISDIR:
        return OpenFailure::NotRegular;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
        return OpenFailure::Locked;
    default:
        return OpenFailure::Other;
    }
}

void Fill(const struct stat &st, Info *info)
{
    info->size = st.st_size;
    info->modifiedSecs = st.st_mtim.tv_sec;
    info->modifiedNsecs = st.st_mtim.tv_nsec;
    info->accessedSecs = st.st_atim.tv_sec;
    info->accessedNsecs = st.st_atim.tv_nsec;
    info->mode = st.st_mode;
}

int RetryingOpenAt(int folder, const char *name, int flags)
{
    int fd;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens with O_DIRECT first when asked; a file system that refuses it
// (EINVAL) gets a plain open and `direct` turns false.
int OpenMaybeDirect(int folder, const char *name, int flags, bool &direct)
{
    if (direct) {
        const int fd = RetryingOpenAt(folder, name, flags | O_DIRECT);
        if (fd >= 0 || errno != EINVAL)
            return fd;
        direct = false;
    }
    return RetryingOpenAt(folder, name, flags);
}

// The folder of the last file this thread opened below a link-free top,
// kept open: a restore opens thousands of files of one folder in a row,
// and opening every folder of the way again for each file made most of its
// system calls. The folder was reached without a link; keeping its
// descriptor follows none later either.
struct LinkFreeFolder {
    QByteArray top;
    QByteArray below; // the folders below top, "a/b"
    int fd = -1;

    void Set(const QByteArray &newTop, const QByteArray &newBelow, int newFd)
    {
        if (fd >= 0)
            ::close(fd);
        top = newTop;
        below = newBelow;
        fd = newFd;
    }
    ~LinkFreeFolder() { Set({}, {}, -1); }
};
thread_local LinkFreeFolder t_lastFolder;

// Opens `path`, which lies below `top`, without following a link on the
// way below `top`: each folder is opened from the one above it, and the
// last name too, with O_NOFOLLOW. A link anywhere gives ELOOP.
int OpenWithoutLinksBelow(const QByteArray &top, const QByteArray &path, int flags, bool &direct)
{
    QList<QByteArray> names = path.mid(top.size()).split('/');
    names.removeAll(QByteArray());
    names.removeAll(QByteArrayLiteral("."));
    if (names.isEmpty() || names.contains(QByteArrayLiteral(".."))) {
        errno = EINVAL;
        return -1;
    }
    const QByteArray below = names.mid(0, names.size() - 1).join('/');
    if (t_lastFolder.fd >= 0 && t_lastFolder.top == top && t_lastFolder.below == below) {
        const int fd = OpenMaybeDirect(t_lastFolder.fd, names.last().constData(), flags | O_NOFOLLOW, direct);
        if (fd >= 0)
            return fd;
        // The folder may have been replaced since: walk the way again.
        t_lastFolder.Set({}, {}, -1);
    }
    int folder = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const auto closeFolder = [&folder] {
        const int err = errno;
        ::close(folder);
        errno = err;
    };
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int next = ::openat(folder, names[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link to a folder is "not a directory" to O_NOFOLLOW.
            const int err = errno;
            struct stat st {};
            errno = err == ENOTDIR && ::fstatat(folder, names[i].constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                            && S_ISLNK(st.st_mode)
                        ? ELOOP
                        : err;
            closeFolder();
            return -1;
        }
        ::close(folder);
        folder = next;
    }
    const int fd = OpenMaybeDirect(folder, names.last().constData(), flags | O_NOFOLLOW, direct);
    const int err = errno;
    t_lastFolder.Set(top, below, folder);
    errno = err;
    return fd;
}

} // namespace

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool File::Fail(int code, OpenFailure failure, const QString &text)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_code = code;
    m_failure = failure;
    m_error = text;
    return false;
}

bool File::Open(const QString &path, const OpenOptions &options)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failure = OpenFailure::None;
    m_code = 0;
    m_error.clear();
    m_direct = options.direct;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const QByteArray native = FileNameToBytes(path);
    const QByteArray linkFree = FileNameToBytes(options.linkFreeBelow);
    const QByteArray top = linkFree.isEmpty() || linkFree.endsWith('/') ? linkFree : linkFree + '/';
    m_fd = !top.isEmpty() && native.startsWith(top) ? OpenWithoutLinksBelow(top, native, flags, m_direct)
                                                    : OpenMaybeDirect(AT_FDCWD, native.constData(), flags, m_direct);
    if (m_fd < 0) {
        const int err = errno;
        return Fail(err, FailureOf(err), ErrnoText(err));
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        const int err = errno;
        return Fail(err, FailureOf(err), ErrnoText(err));
    }
    if (!S_ISREG(st.st_mode))
        return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, OpenFailure::NotRegular,
                    QStringLiteral("Not a regular file"));
    // Reads of a regular file never block; clear the flag so that nothing
    // downstream sees EAGAIN.
    const int fl = ::fcntl(m_fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(m_fd, F_SETFL, fl & ~O_NONBLOCK);
    if (options.sharedLock) {
        if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
            const int err = errno;
            return Fail(err, err == EWOULDBLOCK ? OpenFailure::Locked : FailureOf(err),
                        QStringLiteral("The file is locked by another process"));
        }
        struct flock lock;
        std::memset(&lock, 0, sizeof lock);
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_SETLK, &lock) != 0) {
            const int err = errno;
            return Fail(err, (err == EACCES || err == EAGAIN) ? OpenFailure::Locked : FailureOf(err),
                        QStringLiteral("The file is locked by another process"));
        }
    }
    Fill(st, &m_info);
    return true;
}

qint64 File::Read(char *buffer, qint64 max)
{
    for (;;) {
        const ssize_t r = ::read(m_fd, buffer, size_t(max));
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if (errno == EINVAL && m_direct) {
            // The kernel refuses a direct read of this size (the unaligned
            // tail of a file): the rest is read through the cache.
            const int fl = ::fcntl(m_fd, F_GETFL);
            if (fl >= 0 && (fl & O_DIRECT) && ::fcntl(m_fd, F_SETFL, fl & ~O_DIRECT) == 0) {
                m_direct = false;
                continue;
            }
        }
        m_code = errno;
        m_error = ErrnoText(m_code);
        return -1;
    }
}

bool File::Rewind()
{
    if (::lseek(m_fd, 0, SEEK_SET) >= 0)
        return true;
    m_code = errno;
    m_error = ErrnoText(m_code);
    return false;
}

void File::DropCache(qint64 offset, qint64 size)
{
    if (!m_direct)
        ::posix_fadvise(m_fd, offset, size, POSIX_FADV_DONTNEED);
}

bool File::InfoNow(Info *now)
{
    if (InfoOfOpenFile(m_fd, now))
        return true;
    m_code = errno;
    m_error = ErrnoText(m_code);
    return false;
}

int File::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int OpenForReading(const QString &path, bool sharedLock, OpenFailure *failure, QString *error, Info *info)
{
    File file;
    OpenOptions options;
    options.sharedLock = sharedLock;
    const bool opened = file.Open(path, options);
    if (failure)
        *failure = file.failure();
    if (!opened) {
        if (error)
            *error = file.errorString();
        return -1;
    }
    if (info)
        *info = file.info();
    return file.Release();
}

bool InfoOfOpenFile(int fd, Info *info)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    Fill(st, info);
    return true;
}

bool SizeOrTimeChanged(const Info &before, const Info &now)
{
    return before.size != now.size || before.modifiedSecs != now.modifiedSecs
           || before.modifiedNsecs != now.modifiedNsecs;
}

} // namespace SourceFile
