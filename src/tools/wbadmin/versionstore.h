#pragma once
// The tool's layout on a target:
//
//   QuorvaneImages/<host name>/<version id>/manifest.txt
//   QuorvaneImages/<host name>/<version id>/volume-<n>.tar.zst
//
// A version id is the version's time in UTC, "yyyy-MM-dd_HHmmss" (with
// "-2", "-3", ... when two versions fall in one second). A version is made
// in "<version id>.partial" and renamed to its id only when every image and
// its manifest are complete, so a stopped or failed run never leaves a
// version that would be listed. The manifest holds one line per volume:
// "volume<TAB><mount point><TAB><image file name>".
#include "tools/wbadmin/targetfs.h"

#include <ctime>
#include <string>
#include <vector>

namespace VersionStore {

extern const char *const kRootFolder;
extern const char *const kPartialSuffix;

struct Volume {
    std::string mountPoint;
    std::string imageFile;
};

struct Version {
    std::string id;
    std::vector<Volume> volumes;
};

// This computer's name as the layout uses it.
std::string HostName();
// The folder of this computer's versions, relative to the target's root.
std::string HostFolder();
// A version id for `when` (UTC).
std::string VersionId(std::time_t when);
// The version's time for messages ("2026-12-13 11:55:00 UTC"); the id when it is not a time.
std::string VersionTime(const std::string &id);

// The complete versions of this computer, oldest first. Folders without a
// readable manifest are left out.
bool List(TargetFs &target, std::vector<Version> *versions, std::string *error);
// Removes the folders of runs that never completed.
bool RemovePartial(TargetFs &target, std::string *error);

// The manifest text of `volumes`, and its reading back.
std::string ManifestText(const std::vector<Volume> &volumes);
bool ParseManifest(const std::string &text, std::vector<Volume> *volumes);

} // namespace VersionStore
