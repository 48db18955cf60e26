#pragma once
// Opening a local source file for reading: the one way every reader of the
// user's files (the local copy, the upload to a network share, the ZIP
// writer) opens them, so that a FIFO, a lock or an unreadable file is met
// the same way everywhere. The path is in the lossless form of
// filenamecodec.h.
#include <QString>

namespace SourceFile {

enum class OpenFailure {
    None,
    NotFound,      // the path does not exist (any more)
    NotRegular,    // a folder, FIFO, socket or device: never read as a file
    AccessDenied,  // no permission
    Locked,        // another program holds a conflicting lock
    Other,
};

struct Info {
    qint64 size = 0;
    qint64 modifiedSecs = 0;   // seconds since 1970-01-01 UTC
    qint64 modifiedNsecs = 0;  // and the nanoseconds within that second
    qint64 accessedSecs = 0;   // the last access, likewise
    qint64 accessedNsecs = 0;
    quint32 mode = 0;          // the file type and permission bits (st_mode)
};

struct OpenOptions {
    // Take a non-blocking shared lock (a whole-file flock and a POSIX read
    // lock), so that programs which take a write lock cannot change the file
    // while it is read; a file that cannot be locked is refused as Locked.
    // The locks end when the file is closed.
    bool sharedLock = false;
    // Read around the page cache (O_DIRECT) where the file system allows it;
    // direct() tells whether it does.
    bool direct = false;
    // A folder above the file: no entry below it on the way to the file, the
    // file included, is followed when it is a symbolic link (the open fails
    // with ELOOP). The folder itself is opened as named. Empty: links are
    // followed as usual.
    QString linkFreeBelow;
};

// An open source file, closed when dropped. Open never blocks (a FIFO or a
// device is refused instead of waiting for a writer) and accepts regular
// files only; the descriptor is close-on-exec.
class File {
public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // False on failure, with failure(), code() and errorString() set.
    bool Open(const QString &path, const OpenOptions &options = {});
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Why the last Open or Read failed: the kind, the errno value (EISDIR
    // for a folder and EINVAL for another file that is not a regular one,
    // EWOULDBLOCK for a lock held by another program) and a readable text.
    OpenFailure failure() const { return m_failure; }
    int code() const { return m_code; }
    QString errorString() const { return m_error; }
    // The file's status at Open.
    const Info &info() const { return m_info; }
    // Whether reads go around the page cache.
    bool direct() const { return m_direct; }

    // Reads up to `max` bytes at the current position: the count, 0 at the
    // end, -1 with code() on a read error (interrupted reads are repeated;
    // a direct read the kernel refuses for its size goes on buffered).
    qint64 Read(char *buffer, qint64 max);
    // Back to the start; false with code() on failure.
    bool Rewind();
    // Drops a range already read from the page cache (unbuffered copies).
    void DropCache(qint64 offset, qint64 size);
    // The status now; false with code() when it cannot be read.
    bool InfoNow(Info *now);
    // Gives the descriptor away (its new owner closes it); the File is closed.
    int Release();

private:
    bool Fail(int code, OpenFailure failure, const QString &text);

    int m_fd = -1;
    bool m_direct = false;
    OpenFailure m_failure = OpenFailure::None;
    int m_code = 0;
    QString m_error;
    Info m_info;
};

// Opens `path` as File::Open does and hands the descriptor over: returns it,
// or -1 with `failure` and a readable `error`. `info`, when given, receives
// the opened file's status.
int OpenForReading(const QString &path, bool sharedLock, OpenFailure *failure, QString *error,
                   Info *info = nullptr);

// The same information of an open file now; false when it cannot be read.
bool InfoOfOpenFile(int fd, Info *info);
// True when `now` shows another size or modification time than `before`:
// the file was written to in between.
bool SizeOrTimeChanged(const Info &before, const Info &now);

} // namespace SourceFile
