#include "tools/wbadmin/operationlock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string lockPath()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    return dir + "/wbadmin-" + std::to_string(::geteuid()) + ".lock";
}

// The lock file, refused when somebody else made it (its process id would
// be theirs to choose).
int openLockFile(std::string *error)
{
    const std::string path = lockPath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = path + ": the lock file belongs to another user";
        return -1;
    }
    return fd;
}
} // namespace

OperationLock::~OperationLock()
{
    if (m_fd >= 0) {
        if (::ftruncate(m_fd, 0) != 0) {
            // Nothing to do: the lock goes with the descriptor anyway.
        }
        ::close(m_fd);
    }
}

bool OperationLock::acquire(std::string *error)
{
    m_fd = openLockFile(error);
    if (m_fd < 0)
        return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        *error = "Another backup or recovery operation is in progress.";
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        *error = lockPath() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool OperationLock::StopRunning(std::string *error)
{
    const int fd = openLockFile(error);
    if (fd < 0)
        return false;
    // A lock we can take means nothing is running.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::close(fd);
        *error = "There is no backup or recovery operation in progress.";
        return false;
    }
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    const long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
    if (pid <= 1) {
        *error = "There is no backup or recovery operation in progress.";
        return false;
    }
    if (::kill(pid_t(pid), SIGTERM) != 0) {
        *error = std::string("The operation cannot be stopped: ") + std::strerror(errno);
        return false;
    }
    return true;
}
