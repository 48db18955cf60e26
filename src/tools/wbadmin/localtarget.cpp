// A local folder as the image tool's target.
#include "tools/wbadmin/targetfs.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TargetFile::~TargetFile() = default;
TargetFs::~TargetFs() = default;

namespace {

std::string sysError(const std::string &what, int err)
{
    return what + ": " + std::strerror(err);
}

class LocalFile : public TargetFile {
public:
    LocalFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~LocalFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool write(const void *data, size_t size, std::string *error) override
    {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = ::write(m_fd, p, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                outOfSpace = errno == ENOSPC || errno == EDQUOT;
                *error = sysError(m_path, errno);
                return false;
            }
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    ssize_t read(void *data, size_t size, std::string *error) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, data, size);
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                *error = sysError(m_path, errno);
                return -1;
            }
        }
    }
    bool close(std::string *error) override
    {
        // The image is complete only once it is on the disk: the version is
        // listed after this returns.
        const bool synced = ::fsync(m_fd) == 0 || errno == EINVAL;
        const int syncErr = errno;
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (!synced || rc != 0) {
            outOfSpace = (synced ? errno : syncErr) == ENOSPC;
            *error = sysError(m_path, synced ? errno : syncErr);
            return false;
        }
        return true;
    }
    long long size() override
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? (long long)st.st_size : -1;
    }

private:
    int m_fd;
    std::string m_path;
};

class LocalTarget : public TargetFs {
public:
    explicit LocalTarget(std::string root) : m_root(std::move(root)) {}
    std::string describe() const override { return m_root; }

    bool makeDirs(const std::string &path, std::string *error) override
    {
        std::string sofar = m_root;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!part.empty()) {
                sofar += "/" + part;
                if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
                    *error = sysError(sofar, errno);
                    return false;
                }
            }
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return true;
    }
    std::unique_ptr<TargetFile> create(const std::string &path, std::string *error) override
    {
        const std::string full = abs(path);
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = sysError(full, errno);
            return nullptr;
        }
        return std::make_unique<LocalFile>(fd, full);
    }
    std::unique_ptr<TargetFile> openRead(const std::string &path, std::string *error) override
    {
        const std::string full = abs(path);
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = sysError(full, errno);
            return nullptr;
        }
        return std::make_unique<LocalFile>(fd, full);
    }
    bool list(const std::string &path, std::vector<std::string> *names, std::string *error) override
    {
        names->clear();
        const std::string full = abs(path);
        DIR *d = ::opendir(full.c_str());
        if (!d) {
            if (errno == ENOENT)
                return true;
            *error = sysError(full, errno);
            return false;
        }
        while (dirent *e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names->push_back(n);
        }
        ::closedir(d);
        return true;
    }
    bool rename(const std::string &from, const std::string &to, std::string *error) override
    {
        if (::rename(abs(from).c_str(), abs(to).c_str()) != 0) {
            *error = sysError(abs(from), errno);
            return false;
        }
        return true;
    }
    bool removeTree(const std::string &path, std::string *error) override { return removeAbs(abs(path), error); }

private:
    std::string abs(const std::string &path) const { return path.empty() ? m_root : m_root + "/" + path; }

    static bool removeAbs(const std::string &full, std::string *error)
    {
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0)
            return errno == ENOENT ? true : (*error = sysError(full, errno), false);
        if (S_ISDIR(st.st_mode)) {
            DIR *d = ::opendir(full.c_str());
            if (!d) {
                *error = sysError(full, errno);
                return false;
            }
            std::vector<std::string> names;
            while (dirent *e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            ::closedir(d);
            for (const std::string &n : names) {
                if (!removeAbs(full + "/" + n, error))
                    return false;
            }
            if (::rmdir(full.c_str()) != 0 && errno != ENOENT) {
                *error = sysError(full, errno);
                return false;
            }
            return true;
        }
        if (::unlink(full.c_str()) != 0 && errno != ENOENT) {
            *error = sysError(full, errno);
            return false;
        }
        return true;
    }

    std::string m_root;
};

} // namespace

std::unique_ptr<TargetFs> OpenLocalTarget(const std::string &folder, std::string *error, bool *missing)
{
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (missing)
            *missing = errno == ENOENT;
        *error = "The backup storage location does not exist: " + root;
        return nullptr;
    }
    return std::make_unique<LocalTarget>(root == "/" ? std::string() : root);
}

std::string NetworkUrlOf(const std::string &location)
{
    std::string s = location;
    if (s.rfind("smb://", 0) == 0)
        return s;
    if (s.rfind("\\\\", 0) == 0 || s.rfind("//", 0) == 0) {
        for (char &c : s) {
            if (c == '\\')
                c = '/';
        }
        return "smb:" + s;
    }
    return std::string();
}

std::unique_ptr<TargetFs> OpenTarget(const std::string &location, const TargetCredentials &credentials, std::string *error,
                                     bool *missing)
{
    if (missing)
        *missing = false;
    const std::string url = NetworkUrlOf(location);
    if (!url.empty())
        return OpenSmbTarget(url, credentials, error, missing);
    return OpenLocalTarget(location, error, missing);
}
