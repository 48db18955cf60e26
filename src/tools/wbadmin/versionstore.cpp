#include "tools/wbadmin/versionstore.h"

#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace VersionStore {

const char *const kRootFolder = "QuorvaneImages";
const char *const kPartialSuffix = ".partial";

namespace {
bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool readAll(TargetFs &target, const std::string &path, std::string *text, std::string *error)
{
    auto file = target.openRead(path, error);
    if (!file)
        return false;
    char buf[4096];
    for (;;) {
        const ssize_t n = file->read(buf, sizeof buf, error);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text->append(buf, size_t(n));
        if (text->size() > 1 << 20) {
            *error = "The manifest is too large: " + path;
            return false;
        }
    }
    return file->close(error);
}
} // namespace

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    std::string host = name;
    // A name that could leave its folder is no folder name.
    std::replace(host.begin(), host.end(), '/', '_');
    if (host == "." || host == "..")
        host = "localhost";
    return host;
}

std::string HostFolder()
{
    return std::string(kRootFolder) + "/" + HostName();
}

std::string VersionId(std::time_t when)
{
    std::tm tm {};
    gmtime_r(&when, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d_%H%M%S", &tm);
    return buf;
}

std::string VersionTime(const std::string &id)
{
    // yyyy-MM-dd_HHmmss[-n]
    if (id.size() < 17 || id[10] != '_')
        return id;
    std::string time = id.substr(0, 10) + " " + id.substr(11, 2) + ":" + id.substr(13, 2) + ":" + id.substr(15, 2) + " UTC";
    // The second version of one second shows its number.
    if (id.size() > 18 && id[17] == '-')
        time += " (" + id.substr(18) + ")";
    return time;
}

std::string ManifestText(const std::vector<Volume> &volumes)
{
    std::string text;
    for (const Volume &v : volumes)
        text += "volume\t" + v.mountPoint + "\t" + v.imageFile + "\n";
    return text;
}

bool ParseManifest(const std::string &text, std::vector<Volume> *volumes)
{
    volumes->clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos || line.substr(0, a) != "volume")
            return false;
        Volume v{line.substr(a + 1, b - a - 1), line.substr(b + 1)};
        // An image name is a plain file name of the version's folder.
        if (v.mountPoint.empty() || v.imageFile.empty() || v.imageFile.find('/') != std::string::npos
            || v.imageFile == "." || v.imageFile == "..")
            return false;
        volumes->push_back(v);
    }
    return !volumes->empty();
}

bool List(TargetFs &target, std::vector<Version> *versions, std::string *error)
{
    versions->clear();
    std::vector<std::string> names;
    if (!target.list(HostFolder(), &names, error))
        return false;
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        // "-2" suffixes sort after their second.
        return a.size() != b.size() && a.compare(0, 17, b, 0, 17) == 0 ? a.size() < b.size() : a < b;
    });
    for (const std::string &name : names) {
        if (endsWith(name, kPartialSuffix))
            continue;
        std::string text, ignored;
        Version v;
        v.id = name;
        if (readAll(target, HostFolder() + "/" + name + "/manifest.txt", &text, &ignored)
            && ParseManifest(text, &v.volumes))
            versions->push_back(v);
    }
    return true;
}

bool RemovePartial(TargetFs &target, std::string *error)
{
    std::vector<std::string> names;
    if (!target.list(HostFolder(), &names, error))
        return false;
    for (const std::string &name : names) {
        if (endsWith(name, kPartialSuffix) && !target.removeTree(HostFolder() + "/" + name, error))
            return false;
    }
    return true;
}

} // namespace VersionStore
