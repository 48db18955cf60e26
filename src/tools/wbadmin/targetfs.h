#pragma once
// Where the image tool keeps its versions: a local folder or a folder on an
// SMB share. Paths given to a target are relative to its root and use '/'.
// Every member returns false (or null) with a short English reason in
// `error`; nothing throws.
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TargetFile {
public:
    virtual ~TargetFile();
    // Writes all of `size` bytes; false with `error` on a failure.
    virtual bool write(const void *data, size_t size, std::string *error) = 0;
    // Up to `size` bytes; 0 at the end, -1 with `error` on a failure.
    virtual ssize_t read(void *data, size_t size, std::string *error) = 0;
    // Flushes and closes; a file written is complete only when this succeeds.
    virtual bool close(std::string *error) = 0;
    // The file's size (for progress while reading); -1 when unknown.
    virtual long long size() = 0;
    // The last write failed because the target is full.
    bool outOfSpace = false;
};

class TargetFs {
public:
    virtual ~TargetFs();
    // How the target is shown in messages (never with a password).
    virtual std::string describe() const = 0;
    // Creates `path` and the folders above it.
    virtual bool makeDirs(const std::string &path, std::string *error) = 0;
    virtual std::unique_ptr<TargetFile> create(const std::string &path, std::string *error) = 0;
    virtual std::unique_ptr<TargetFile> openRead(const std::string &path, std::string *error) = 0;
    // The names in folder `path` (without "." and ".."); a missing folder
    // is an empty list.
    virtual bool list(const std::string &path, std::vector<std::string> *names, std::string *error) = 0;
    virtual bool rename(const std::string &from, const std::string &to, std::string *error) = 0;
    // Removes a file or a folder with everything in it; a missing one is fine.
    virtual bool removeTree(const std::string &path, std::string *error) = 0;
};

struct TargetCredentials {
    std::string user;
    std::string password;
};

// The target for `location`: a network path (\\server\share\dir, //server/share/dir
// or smb://server[:port]/share/dir) or a local folder, which must exist.
// `missing`, when given, is set when the only fault is that the folder does
// not exist (a target that holds no versions yet).
std::unique_ptr<TargetFs> OpenTarget(const std::string &location, const TargetCredentials &credentials, std::string *error,
                                     bool *missing = nullptr);

std::unique_ptr<TargetFs> OpenLocalTarget(const std::string &folder, std::string *error, bool *missing = nullptr);
// `url` is smb://server[:port]/share[/dir...].
std::unique_ptr<TargetFs> OpenSmbTarget(const std::string &url, const TargetCredentials &credentials, std::string *error,
                                        bool *missing = nullptr);
// The smb:// form of a network path; empty when `location` is not one.
std::string NetworkUrlOf(const std::string &location);
