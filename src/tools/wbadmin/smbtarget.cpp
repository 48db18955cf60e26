// A folder on an SMB share as the image tool's target, through libsmbclient
// (no mount, no root needed for the share itself).
#include "tools/wbadmin/targetfs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <sys/stat.h>

namespace {

TargetCredentials g_credentials;

void authenticate(const char *, const char *, char *workgroup, int workgroupLen, char *user, int userLen,
                  char *password, int passwordLen)
{
    auto copy = [](char *out, int len, const std::string &value) {
        if (len <= 0)
            return;
        std::strncpy(out, value.c_str(), size_t(len) - 1);
        out[len - 1] = '\0';
    };
    std::string name = g_credentials.user;
    // "DOMAIN\user" names the workgroup too.
    const size_t slash = name.find('\\');
    if (slash != std::string::npos) {
        copy(workgroup, workgroupLen, name.substr(0, slash));
        name = name.substr(slash + 1);
    }
    copy(user, userLen, name.empty() ? std::string("guest") : name);
    copy(password, passwordLen, g_credentials.password);
}

std::string sysError(const std::string &what, int err)
{
    return what + ": " + std::strerror(err);
}

// Escapes what libsmbclient would otherwise read as URL syntax.
std::string escapePath(const std::string &path)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/!$&'()*+,;=:@", c))
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class SmbFile : public TargetFile {
public:
    SmbFile(int fd, std::string shown) : m_fd(fd), m_shown(std::move(shown)) {}
    ~SmbFile() override
    {
        if (m_fd >= 0)
            smbc_close(m_fd);
    }
    bool write(const void *data, size_t size, std::string *error) override
    {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = smbc_write(m_fd, p, size);
            if (n <= 0) {
                outOfSpace = errno == ENOSPC || errno == EDQUOT;
                *error = sysError(m_shown, n < 0 ? errno : EIO);
                return false;
            }
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    ssize_t read(void *data, size_t size, std::string *error) override
    {
        const ssize_t n = smbc_read(m_fd, data, size);
        if (n < 0)
            *error = sysError(m_shown, errno);
        return n;
    }
    bool close(std::string *error) override
    {
        const int rc = smbc_close(m_fd);
        m_fd = -1;
        if (rc != 0) {
            outOfSpace = errno == ENOSPC;
            *error = sysError(m_shown, errno);
            return false;
        }
        return true;
    }
    long long size() override
    {
        struct stat st {};
        return smbc_fstat(m_fd, &st) == 0 ? (long long)st.st_size : -1;
    }

private:
    int m_fd;
    std::string m_shown;
};

class SmbTarget : public TargetFs {
public:
    explicit SmbTarget(std::string url) : m_url(std::move(url)) {}
    std::string describe() const override { return m_url; }

    bool makeDirs(const std::string &path, std::string *error) override
    {
        std::string sofar;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!part.empty()) {
                sofar += (sofar.empty() ? "" : "/") + part;
                if (smbc_mkdir(url(sofar).c_str(), 0700) != 0 && errno != EEXIST) {
                    *error = sysError(shown(sofar), errno);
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
        const int fd = smbc_open(url(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            *error = sysError(shown(path), errno);
            return nullptr;
        }
        return std::make_unique<SmbFile>(fd, shown(path));
    }
    std::unique_ptr<TargetFile> openRead(const std::string &path, std::string *error) override
    {
        const int fd = smbc_open(url(path).c_str(), O_RDONLY, 0);
        if (fd < 0) {
            *error = sysError(shown(path), errno);
            return nullptr;
        }
        return std::make_unique<SmbFile>(fd, shown(path));
    }
    bool list(const std::string &path, std::vector<std::string> *names, std::string *error) override
    {
        names->clear();
        const int d = smbc_opendir(url(path).c_str());
        if (d < 0) {
            if (errno == ENOENT)
                return true;
            *error = sysError(shown(path), errno);
            return false;
        }
        while (smbc_dirent *e = smbc_readdir(d)) {
            const std::string n = e->name;
            if (n != "." && n != ".." && (e->smbc_type == SMBC_DIR || e->smbc_type == SMBC_FILE))
                names->push_back(n);
        }
        smbc_closedir(d);
        return true;
    }
    bool rename(const std::string &from, const std::string &to, std::string *error) override
    {
        if (smbc_rename(url(from).c_str(), url(to).c_str()) != 0) {
            *error = sysError(shown(from), errno);
            return false;
        }
        return true;
    }
    bool removeTree(const std::string &path, std::string *error) override
    {
        struct stat st {};
        if (smbc_stat(url(path).c_str(), &st) != 0)
            return errno == ENOENT ? true : (*error = sysError(shown(path), errno), false);
        if (!S_ISDIR(st.st_mode)) {
            if (smbc_unlink(url(path).c_str()) != 0 && errno != ENOENT) {
                *error = sysError(shown(path), errno);
                return false;
            }
            return true;
        }
        std::vector<std::string> names;
        if (!list(path, &names, error))
            return false;
        for (const std::string &n : names) {
            if (!removeTree(path + "/" + n, error))
                return false;
        }
        if (smbc_rmdir(url(path).c_str()) != 0 && errno != ENOENT) {
            *error = sysError(shown(path), errno);
            return false;
        }
        return true;
    }

private:
    std::string url(const std::string &path) const
    {
        return "smb://" + escapePath(m_url.substr(6) + (path.empty() ? "" : "/" + path));
    }
    std::string shown(const std::string &path) const { return m_url + (path.empty() ? "" : "/" + path); }

    std::string m_url;
};

} // namespace

std::unique_ptr<TargetFs> OpenSmbTarget(const std::string &url, const TargetCredentials &credentials, std::string *error,
                                        bool *missing)
{
    g_credentials = credentials;
    static bool initialised = false;
    if (!initialised) {
        if (smbc_init(authenticate, 0) != 0) {
            *error = sysError("The SMB client could not start", errno);
            return nullptr;
        }
        initialised = true;
    }
    std::string base = url;
    while (base.size() > 6 && base.back() == '/')
        base.pop_back();
    auto target = std::make_unique<SmbTarget>(base);
    std::vector<std::string> names;
    struct stat st {};
    const std::string rootUrl = "smb://" + escapePath(base.substr(6));
    if (smbc_stat(rootUrl.c_str(), &st) != 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            *error = "Access to the network location was denied: " + base;
        else if (err == ENOENT) {
            if (missing)
                *missing = true;
            *error = "The backup storage location does not exist: " + base;
        }
        else
            *error = sysError("The network location cannot be reached: " + base, err);
        return nullptr;
    }
    return target;
}
