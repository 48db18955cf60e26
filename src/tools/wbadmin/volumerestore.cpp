#include "tools/wbadmin/volumerestore.h"

#include "tools/wbadmin/console.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct ReadState {
    TargetFile *file = nullptr;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    std::string error;
    long long done = 0;
};

la_ssize_t readCallback(archive *, void *data, const void **block)
{
    auto *state = static_cast<ReadState *>(data);
    const ssize_t n = state->file->read(state->buffer.data(), state->buffer.size(), &state->error);
    *block = state->buffer.data();
    if (n > 0)
        state->done += n;
    return n;
}

// `name` as a path relative to the recovery folder; empty when it would
// lead out of it.
std::string inside(const char *name)
{
    std::string n = name ? name : "";
    while (n.rfind("./", 0) == 0)
        n.erase(0, 2);
    if (n == "." || n.empty())
        return ".";
    if (n[0] == '/')
        return std::string();
    size_t start = 0;
    while (start <= n.size()) {
        const size_t slash = n.find('/', start);
        const std::string part = n.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return std::string();
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return n;
}

} // namespace

VolumeRestoreResult RestoreVolume(TargetFile &image, const std::string &label, const std::string &destination)
{
    VolumeRestoreResult result;
    ReadState state;
    state.file = &image;
    const long long total = image.size() > 0 ? image.size() : 1;
    auto print = [&](int pct) {
        Console::Line("Recovering volume (" + label + "), copied (" + std::to_string(pct) + "%).");
    };
    print(0);
    auto last = std::chrono::steady_clock::now();

    archive *reader = archive_read_new();
    archive_read_support_format_tar(reader);
    archive_read_support_filter_zstd(reader);
    archive *writer = archive_write_disk_new();
    int flags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL | ARCHIVE_EXTRACT_XATTR
                | ARCHIVE_EXTRACT_FFLAGS | ARCHIVE_EXTRACT_SPARSE | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_UNLINK;
    if (::geteuid() == 0)
        flags |= ARCHIVE_EXTRACT_OWNER;
    archive_write_disk_set_options(writer, flags);
    archive_write_disk_set_standard_lookup(writer);

    if (archive_read_open(reader, &state, nullptr, readCallback, nullptr) != ARCHIVE_OK) {
        result.fatal = !state.error.empty() ? state.error : archive_error_string(reader);
        archive_read_free(reader);
        archive_write_free(writer);
        return result;
    }
    // Names stay relative to the recovery folder (the writer refuses
    // absolute ones), so the work happens inside it.
    if (::chdir(destination.c_str()) != 0) {
        result.fatal = destination + ": " + std::strerror(errno);
        archive_read_free(reader);
        archive_write_free(writer);
        return result;
    }
    archive_entry *entry = nullptr;
    for (;;) {
        if (g_stopRequested) {
            result.stopped = true;
            break;
        }
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF) {
            result.complete = true;
            break;
        }
        if (r < ARCHIVE_WARN) {
            result.fatal = !state.error.empty() ? state.error
                           : archive_error_string(reader) ? archive_error_string(reader)
                                                          : "The image cannot be read";
            break;
        }
        const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        const std::string target = inside(archive_entry_pathname(entry));
        const char *link = archive_entry_hardlink(entry);
        const std::string linkTarget = link ? inside(link) : std::string();
        if (target.empty() || (link && linkTarget.empty())) {
            ++result.errors;
            Console::Error("The entry leads outside the recovery folder and was skipped: " + name + ".");
            continue;
        }
        archive_entry_copy_pathname(entry, target.c_str());
        if (link)
            archive_entry_copy_hardlink(entry, linkTarget.c_str());
        int w = archive_write_header(writer, entry);
        if (w >= ARCHIVE_WARN && archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int d;
            while ((d = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
                    w = ARCHIVE_FAILED;
                    break;
                }
            }
            if (d < ARCHIVE_WARN) {
                result.fatal = archive_error_string(reader) ? archive_error_string(reader) : "The image cannot be read";
                break;
            }
        }
        if (w >= ARCHIVE_WARN)
            w = std::min(w, archive_write_finish_entry(writer));
        if (w < ARCHIVE_OK) {
            const char *why = archive_error_string(writer);
            if (w < ARCHIVE_WARN) {
                ++result.errors;
                Console::Error("The file could not be restored: " + name + " (" + (why ? why : "unknown error") + ").");
            } else if (why) {
                Console::Line("Warning: " + name + ": " + why);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(500)) {
            last = now;
            const long long pct = state.done * 100 / total;
            print(int(pct > 99 ? 99 : pct));
        }
    }
    archive_read_free(reader);
    // Closing the writer sets the times and modes of the folders last.
    if (archive_write_close(writer) != ARCHIVE_OK && result.complete) {
        ++result.errors;
        Console::Error(std::string("The folders could not be finished: ")
                       + (archive_error_string(writer) ? archive_error_string(writer) : "unknown error") + ".");
    }
    archive_write_free(writer);
    if (result.complete)
        print(100);
    return result;
}
