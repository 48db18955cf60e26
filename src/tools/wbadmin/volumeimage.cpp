#include "tools/wbadmin/volumeimage.h"

#include "tools/wbadmin/console.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

struct WriteState {
    TargetFile *file = nullptr;
    std::string error;
    bool outOfSpace = false;
};

la_ssize_t writeCallback(archive *, void *data, const void *buffer, size_t length)
{
    auto *state = static_cast<WriteState *>(data);
    std::string error;
    if (!state->file->write(buffer, length, &error)) {
        state->error = error;
        state->outOfSpace = state->file->outOfSpace;
        return -1;
    }
    return la_ssize_t(length);
}

class Progress {
public:
    Progress(std::string mountPoint) : m_mountPoint(std::move(mountPoint))
    {
        struct statvfs vfs {};
        if (::statvfs(m_mountPoint.c_str(), &vfs) == 0)
            m_total = (long long)(vfs.f_blocks - vfs.f_bfree) * (long long)vfs.f_frsize;
        if (m_total <= 0)
            m_total = 1;
        print(0);
    }
    void add(long long bytes)
    {
        m_done += bytes;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last >= std::chrono::milliseconds(500)) {
            long long pct = m_done * 100 / m_total;
            print(int(pct > 99 ? 99 : pct));
        }
    }
    void finish() { print(100); }

private:
    void print(int pct)
    {
        m_last = std::chrono::steady_clock::now();
        Console::Line("Creating a backup of volume (" + m_mountPoint + "), copied (" + std::to_string(pct) + "%).");
    }
    std::string m_mountPoint;
    long long m_total = 1;
    long long m_done = 0;
    std::chrono::steady_clock::time_point m_last;
};

// The entry's name in the archive: relative to the mount point.
std::string archiveName(const std::string &root, const std::string &source)
{
    if (source == root)
        return ".";
    const std::string prefix = root == "/" ? "/" : root + "/";
    return source.compare(0, prefix.size(), prefix) == 0 ? source.substr(prefix.size()) : source;
}

class Imager {
public:
    Imager(const std::string &mountPoint, const std::string &skipPath, TargetFile &out)
        : m_root(mountPoint), m_skip(skipPath), m_progress(mountPoint)
    {
        m_state.file = &out;
    }
    ~Imager()
    {
        if (m_resolver)
            archive_entry_linkresolver_free(m_resolver);
        if (m_disk)
            archive_read_free(m_disk);
        if (m_writer)
            archive_write_free(m_writer);
    }

    VolumeImageResult run()
    {
        if (!openWriter() || !openDisk())
            return m_result;
        archive_entry *entry = archive_entry_new();
        for (;;) {
            if (g_stopRequested) {
                m_result.stopped = true;
                break;
            }
            archive_entry_clear(entry);
            const int r = archive_read_next_header2(m_disk, entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r == ARCHIVE_FATAL) {
                m_result.fatal = archive_error_string(m_disk) ? archive_error_string(m_disk) : "read failure";
                break;
            }
            // The entry's full path (its "source path" may be relative to
            // the folder the walk is in).
            const char *name = archive_entry_pathname(entry);
            const std::string source = name ? name : std::string();
            if (r == ARCHIVE_FAILED) {
                readError(source, archive_error_string(m_disk));
                continue;
            }
            if (r == ARCHIVE_WARN && archive_error_string(m_disk))
                Console::Line("Warning: " + source + ": " + archive_error_string(m_disk));
            if (!m_skip.empty() && (source == m_skip || source.rfind(m_skip + "/", 0) == 0))
                continue;
            if (archive_read_disk_can_descend(m_disk))
                archive_read_disk_descend(m_disk);
            if (!addEntry(entry, source))
                break;
        }
        archive_entry_free(entry);
        if (m_result.stopped || !m_result.fatal.empty())
            return m_result;
        if (archive_write_close(m_writer) != ARCHIVE_OK) {
            failWrite();
            return m_result;
        }
        std::string error;
        if (!m_state.file->close(&error)) {
            m_result.outOfSpace = m_state.file->outOfSpace;
            m_result.fatal = error;
            return m_result;
        }
        m_progress.finish();
        m_result.complete = true;
        return m_result;
    }

private:
    bool openWriter()
    {
        m_writer = archive_write_new();
        archive_write_set_format_pax(m_writer);
        if (archive_write_add_filter_zstd(m_writer) != ARCHIVE_OK) {
            m_result.fatal = "zstd compression is not available";
            return false;
        }
        // Compression on a second core, as `zstd -T` would.
        archive_write_set_filter_option(m_writer, "zstd", "threads", "2");
        archive_write_set_bytes_per_block(m_writer, 1 << 20);
        archive_write_set_bytes_in_last_block(m_writer, 1);
        if (archive_write_open2(m_writer, &m_state, nullptr, writeCallback, nullptr, nullptr) != ARCHIVE_OK) {
            failWrite();
            return false;
        }
        m_resolver = archive_entry_linkresolver_new();
        archive_entry_linkresolver_set_strategy(m_resolver, archive_format(m_writer));
        return true;
    }

    bool openDisk()
    {
        m_disk = archive_read_disk_new();
        archive_read_disk_set_symlink_physical(m_disk);
        archive_read_disk_set_standard_lookup(m_disk);
        archive_read_disk_set_behavior(m_disk, ARCHIVE_READDISK_NO_TRAVERSE_MOUNTS);
        if (archive_read_disk_open(m_disk, m_root.c_str()) != ARCHIVE_OK) {
            m_result.fatal = std::string("The volume cannot be read: ") + m_root + ": "
                             + (archive_error_string(m_disk) ? archive_error_string(m_disk) : "");
            return false;
        }
        return true;
    }

    void readError(const std::string &source, const char *why)
    {
        ++m_result.errors;
        Console::Error("The file could not be read: " + source + " (" + (why ? why : "unknown error") + ").");
    }

    void failWrite()
    {
        m_result.outOfSpace = m_state.outOfSpace;
        m_result.fatal = !m_state.error.empty() ? m_state.error
                         : archive_error_string(m_writer) ? archive_error_string(m_writer)
                                                          : "write failure";
    }

    bool addEntry(archive_entry *entry, const std::string &source)
    {
        m_progress.add(0);
        const bool regular = archive_entry_filetype(entry) == AE_IFREG;
        if (regular) {
            // A file that cannot be opened is left out whole: its header
            // alone would restore as an empty file.
            const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                readError(source, std::strerror(errno));
                return true;
            }
            ::close(fd);
        }
        archive_entry_copy_pathname(entry, archiveName(m_root, source).c_str());
        archive_entry *spare = nullptr;
        archive_entry *toWrite = entry;
        archive_entry_linkify(m_resolver, &toWrite, &spare);
        if (!toWrite)
            return true;
        const bool linkOnly = archive_entry_hardlink(toWrite) != nullptr;
        if (linkOnly) {
            archive_entry_set_size(toWrite, 0);
            archive_entry_sparse_clear(toWrite);
        }
        const int h = archive_write_header(m_writer, toWrite);
        if (h == ARCHIVE_FATAL) {
            failWrite();
            return false;
        }
        if (h == ARCHIVE_FAILED) {
            readError(source, archive_error_string(m_writer));
            return true;
        }
        if (regular && !linkOnly && archive_entry_size(toWrite) > 0)
            return copyData(source);
        return true;
    }

    bool copyData(const std::string &source)
    {
        static const std::vector<char> zeros(64 * 1024, 0);
        const void *buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t written = 0;
        int r;
        while ((r = archive_read_data_block(m_disk, &buffer, &size, &offset)) == ARCHIVE_OK) {
            // The holes of a sparse file: the writer drops what falls in
            // them, as its sparse map says.
            while (offset > written) {
                const size_t n = size_t(std::min<la_int64_t>(offset - written, la_int64_t(zeros.size())));
                if (archive_write_data(m_writer, zeros.data(), n) < 0) {
                    failWrite();
                    return false;
                }
                written += la_int64_t(n);
            }
            if (size > 0 && archive_write_data(m_writer, buffer, size) < 0) {
                failWrite();
                return false;
            }
            written += la_int64_t(size);
            m_progress.add((long long)size);
            if (g_stopRequested) {
                m_result.stopped = true;
                return false;
            }
        }
        if (r != ARCHIVE_EOF) {
            // The header is out: the rest of the entry is padded, and the
            // file is reported so that nobody trusts this copy of it.
            readError(source, archive_error_string(m_disk));
        }
        return true;
    }

    std::string m_root;
    std::string m_skip;
    Progress m_progress;
    WriteState m_state;
    archive *m_writer = nullptr;
    archive *m_disk = nullptr;
    archive_entry_linkresolver *m_resolver = nullptr;
    VolumeImageResult m_result;
};

} // namespace

VolumeImageResult ImageVolume(const std::string &mountPoint, const std::string &skipPath, TargetFile &out)
{
    return Imager(mountPoint, skipPath, out).run();
}
