#include "tools/wbadmin/wbadmin.h"

#include "tools/wbadmin/console.h"
#include "tools/wbadmin/operationlock.h"
#include "tools/wbadmin/toolargs.h"
#include "tools/wbadmin/versionstore.h"
#include "tools/wbadmin/volumeimage.h"
#include "tools/wbadmin/volumerestore.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Exit { kDone = 0, kDoneWithErrors = 1, kFailed = 2, kStopped = 3, kBusy = 4, kDenied = 5, kUsage = 64 };

const char *const kNoSpace = "There is not enough free space on the backup storage location to create the backup.";

void usage()
{
    Console::Line("Commands:");
    Console::Line("  start backup -backupTarget:TARGET -include:MOUNTPOINT[,...] [-user:NAME -password:-] [-allCritical] [-quiet]");
    Console::Line("  stop job [-quiet]");
    Console::Line("  delete backup -backupTarget:TARGET -keepVersions:N [-user:NAME -password:-] [-quiet]");
    Console::Line("  get versions -backupTarget:TARGET [-user:NAME -password:-]");
    Console::Line("  start recovery -version:ID -backupTarget:TARGET -recoveryTarget:FOLDER [-user:NAME -password:-] [-quiet]");
    Console::Line("TARGET is a folder or a network path (\\\\server\\share\\dir, //server/share/dir, smb://server[:port]/share/dir).");
    Console::Line("The password of a network target is read from standard input (-password:-) or from WBADMIN_PASSWORD.");
}

// The credentials of a network target. A password is never taken from the
// command line, where every user of the computer could read it.
bool credentialsOf(const ToolArgs &args, TargetCredentials *out)
{
    out->user = args.value("user");
    if (!args.has("password")) {
        const char *env = std::getenv("WBADMIN_PASSWORD");
        out->password = env ? env : "";
        return true;
    }
    if (args.value("password") != "-") {
        Console::Error("A password is not taken on the command line: give -password:- and write it to standard "
                       "input, or set WBADMIN_PASSWORD.");
        return false;
    }
    std::getline(std::cin, out->password);
    if (!out->password.empty() && out->password.back() == '\r')
        out->password.pop_back();
    return true;
}

// `missing`, when given, is set (and nothing printed) for a target folder
// that does not exist: it holds no versions.
std::unique_ptr<TargetFs> openTarget(const ToolArgs &args, bool *missing = nullptr)
{
    const std::string location = args.value("backuptarget");
    if (location.empty()) {
        Console::Error("The backup storage location is missing (-backupTarget).");
        return nullptr;
    }
    TargetCredentials credentials;
    if (!credentialsOf(args, &credentials))
        return nullptr;
    std::string error;
    bool absent = false;
    auto target = OpenTarget(location, credentials, &error, &absent);
    if (missing)
        *missing = absent;
    if (!target && !(missing && absent))
        Console::Error(error);
    return target;
}

bool lockOperation(OperationLock &lock, int *exitCode)
{
    std::string error;
    if (lock.acquire(&error))
        return true;
    Console::Line(error);
    *exitCode = kBusy;
    return false;
}

std::string realPathOf(const std::string &path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The image file name of the n-th volume.
std::string imageFileName(size_t n)
{
    return "volume-" + std::to_string(n + 1) + ".tar.zst";
}

int startBackup(const ToolArgs &args)
{
    const std::vector<std::string> volumes = SplitIncludeList(args.value("include"));
    if (volumes.empty()) {
        Console::Error("No volume to back up was given (-include).");
        return kUsage;
    }
    // Every file of a file system can be read only with root's rights.
    const char *unprivileged = std::getenv("WBADMIN_UNPRIVILEGED");
    if (::geteuid() != 0 && !(unprivileged && std::string(unprivileged) == "1")) {
        Console::Line("Access denied. You must be a member of the administrators (root) to back up volumes: start "
                      "the tool as root or through pkexec.");
        return kDenied;
    }
    int exitCode = kDone;
    OperationLock lock;
    if (!lockOperation(lock, &exitCode))
        return exitCode;
    std::vector<std::string> roots;
    for (const std::string &v : volumes) {
        const std::string real = realPathOf(v);
        struct stat st {};
        if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            Console::Error("The volume does not exist: " + v + ".");
            return kFailed;
        }
        roots.push_back(real);
    }
    auto target = openTarget(args);
    if (!target)
        return kFailed;
    std::string error;
    if (!VersionStore::RemovePartial(*target, &error) || !target->makeDirs(VersionStore::HostFolder(), &error)) {
        Console::Error(error);
        return kFailed;
    }
    std::vector<VersionStore::Version> existing;
    VersionStore::List(*target, &existing, &error);
    const std::string base = VersionStore::VersionId(std::time(nullptr));
    std::string id = base;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const auto &v : existing)
            taken = taken || v.id == id;
        if (!taken)
            break;
        id = base + "-" + std::to_string(n);
    }
    const std::string folder = VersionStore::HostFolder() + "/" + id;
    const std::string partial = folder + VersionStore::kPartialSuffix;
    if (!target->makeDirs(partial, &error)) {
        Console::Error(error);
        return kFailed;
    }
    // A target on an imaged file system keeps its own images out of them.
    const std::string targetReal = NetworkUrlOf(args.value("backuptarget")).empty()
                                       ? realPathOf(args.value("backuptarget"))
                                       : std::string();
    const std::string skip = targetReal.empty() ? std::string()
                                                : (targetReal == "/" ? "" : targetReal) + "/" + VersionStore::kRootFolder;
    Console::Line("Starting the backup of " + std::to_string(roots.size()) + " volume(s) to " + target->describe()
                  + ".");
    int errors = 0;
    std::vector<VersionStore::Volume> made;
    auto abandon = [&]() {
        std::string ignored;
        target->removeTree(partial, &ignored);
    };
    for (size_t i = 0; i < roots.size(); ++i) {
        auto file = target->create(partial + "/" + imageFileName(i), &error);
        if (!file) {
            Console::Error(error);
            abandon();
            return kFailed;
        }
        const VolumeImageResult r = ImageVolume(roots[i], skip, *file);
        file.reset();
        errors += r.errors;
        if (r.stopped) {
            abandon();
            Console::Line("The backup operation was stopped.");
            return kStopped;
        }
        if (!r.complete) {
            if (r.outOfSpace)
                Console::Line(kNoSpace);
            else
                Console::Error("The backup of volume (" + volumes[i] + ") failed: " + r.fatal);
            abandon();
            return kFailed;
        }
        Console::Line("The backup of volume (" + volumes[i] + ") completed.");
        made.push_back({roots[i], imageFileName(i)});
    }
    // The manifest makes the version whole; the rename makes it listed.
    auto manifest = target->create(partial + "/manifest.txt", &error);
    const std::string text = VersionStore::ManifestText(made);
    if (!manifest || !manifest->write(text.data(), text.size(), &error) || !manifest->close(&error)) {
        if (manifest && manifest->outOfSpace)
            Console::Line(kNoSpace);
        else
            Console::Error(error);
        manifest.reset();
        abandon();
        return kFailed;
    }
    manifest.reset();
    if (!target->rename(partial, folder, &error)) {
        Console::Error(error);
        abandon();
        return kFailed;
    }
    Console::Line("Version identifier: " + id);
    if (errors > 0) {
        Console::Line("The backup operation completed, but " + std::to_string(errors)
                      + " file(s) could not be included.");
        return kDoneWithErrors;
    }
    Console::Line("The backup operation successfully completed.");
    return kDone;
}

int stopJob()
{
    std::string error;
    if (!OperationLock::StopRunning(&error)) {
        Console::Line(error);
        return kFailed;
    }
    Console::Line("The running operation is being stopped.");
    return kDone;
}

int deleteBackup(const ToolArgs &args)
{
    const std::string keepText = args.value("keepversions");
    char *end = nullptr;
    const long keep = keepText.empty() ? -1 : std::strtol(keepText.c_str(), &end, 10);
    if (keep < 0 || (end && *end)) {
        Console::Error("The number of versions to keep is not valid (-keepVersions:N, N >= 0).");
        return kUsage;
    }
    int exitCode = kDone;
    OperationLock lock;
    if (!lockOperation(lock, &exitCode))
        return exitCode;
    bool missing = false;
    auto target = openTarget(args, &missing);
    if (!target && missing) {
        Console::Line("The deletion of backup versions successfully completed. Versions deleted: 0.");
        return kDone;
    }
    if (!target)
        return kFailed;
    std::string error;
    std::vector<VersionStore::Version> versions;
    if (!VersionStore::RemovePartial(*target, &error) || !VersionStore::List(*target, &versions, &error)) {
        Console::Error(error);
        return kFailed;
    }
    int failures = 0;
    const size_t remove = versions.size() > size_t(keep) ? versions.size() - size_t(keep) : 0;
    for (size_t i = 0; i < remove; ++i) {
        Console::Line("Deleting the backup version " + versions[i].id + " ("
                      + VersionStore::VersionTime(versions[i].id) + ").");
        if (!target->removeTree(VersionStore::HostFolder() + "/" + versions[i].id, &error)) {
            ++failures;
            Console::Error(error);
        }
    }
    if (keep == 0 && failures == 0) {
        // Nothing of this computer is left: its folders go too, unless
        // they hold something else.
        std::vector<std::string> names;
        if (target->list(VersionStore::HostFolder(), &names, &error) && names.empty())
            target->removeTree(VersionStore::HostFolder(), &error);
        if (target->list(VersionStore::kRootFolder, &names, &error) && names.empty())
            target->removeTree(VersionStore::kRootFolder, &error);
    }
    if (failures > 0)
        return kFailed;
    Console::Line("The deletion of backup versions successfully completed. Versions deleted: "
                  + std::to_string(remove) + ".");
    return kDone;
}

int getVersions(const ToolArgs &args)
{
    bool missing = false;
    auto target = openTarget(args, &missing);
    if (!target && missing) {
        Console::Line("There are no backup versions on the backup storage location.");
        return kDone;
    }
    if (!target)
        return kFailed;
    std::string error;
    std::vector<VersionStore::Version> versions;
    if (!VersionStore::List(*target, &versions, &error)) {
        Console::Error(error);
        return kFailed;
    }
    for (const auto &v : versions) {
        std::string list;
        for (const auto &vol : v.volumes)
            list += (list.empty() ? "" : ", ") + vol.mountPoint;
        Console::Line("Backup time: " + VersionStore::VersionTime(v.id));
        Console::Line("Backup target: " + target->describe());
        Console::Line("Version identifier: " + v.id);
        Console::Line("Volumes: " + list);
        Console::Line("Can recover: Volume(s), File(s)");
        Console::Line("");
    }
    if (versions.empty())
        Console::Line("There are no backup versions on the backup storage location.");
    return kDone;
}

int startRecovery(const ToolArgs &args)
{
    const std::string id = args.value("version");
    std::string destination = args.value("recoverytarget");
    if (id.empty() || destination.empty()) {
        Console::Error("The version (-version) and the recovery folder (-recoveryTarget) are needed.");
        return kUsage;
    }
    if (destination[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            Console::Error("The current folder cannot be read.");
            return kFailed;
        }
        destination = std::string(cwd) + "/" + destination;
    }
    while (destination.size() > 1 && destination.back() == '/')
        destination.pop_back();
    int exitCode = kDone;
    OperationLock lock;
    if (!lockOperation(lock, &exitCode))
        return exitCode;
    auto target = openTarget(args);
    if (!target)
        return kFailed;
    std::string error;
    std::vector<VersionStore::Version> versions;
    if (!VersionStore::List(*target, &versions, &error)) {
        Console::Error(error);
        return kFailed;
    }
    const VersionStore::Version *version = nullptr;
    for (const auto &v : versions)
        version = v.id == id ? &v : version;
    if (!version) {
        Console::Error("The backup version was not found: " + id + ".");
        return kFailed;
    }
    auto local = OpenLocalTarget("/", &error);
    int errors = 0;
    for (const auto &vol : version->volumes) {
        // Each volume lands where it is mounted, below the recovery folder.
        const std::string dest = vol.mountPoint == "/" ? destination : destination + vol.mountPoint;
        if (!local || !local->makeDirs(dest.substr(1), &error)) {
            Console::Error(error);
            return kFailed;
        }
        auto image = target->openRead(VersionStore::HostFolder() + "/" + id + "/" + vol.imageFile, &error);
        if (!image) {
            Console::Error(error);
            return kFailed;
        }
        const VolumeRestoreResult r = RestoreVolume(*image, vol.mountPoint, dest);
        errors += r.errors;
        if (r.stopped) {
            Console::Line("The recovery operation was stopped.");
            return kStopped;
        }
        if (!r.complete) {
            Console::Error("The recovery of volume (" + vol.mountPoint + ") failed: " + r.fatal);
            return kFailed;
        }
    }
    if (errors > 0) {
        Console::Line("The recovery operation completed, but " + std::to_string(errors) + " file(s) could not be restored.");
        return kDoneWithErrors;
    }
    Console::Line("The recovery operation successfully completed.");
    return kDone;
}

} // namespace

int RunWbadmin(const std::vector<std::string> &argv)
{
    InstallStopHandler();
    Console::Line("wbadmin 1.0 - Backup command-line tool");
    Console::Line("Copyright (C) the Quorvane developers.");
    Console::Line("");
    const ToolArgs args = ParseToolArgs(argv);
    if (!args.error.empty()) {
        Console::Error(args.error);
        usage();
        return kUsage;
    }
    if (args.command == "start backup")
        return startBackup(args);
    if (args.command == "stop job")
        return stopJob();
    if (args.command == "delete backup")
        return deleteBackup(args);
    if (args.command == "get versions")
        return getVersions(args);
    if (args.command == "start recovery")
        return startRecovery(args);
    Console::Error("Unknown command: " + args.command + ".");
    usage();
    return kUsage;
}
