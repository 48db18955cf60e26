#pragma once
// Extracting one volume image into a folder: every entry lands below
// `destination` (names with "..", absolute names and links that lead out
// are refused), with modes, times, extended attributes, ACLs, hard links
// and sparse files; owners too when the tool runs as root.
#include "tools/wbadmin/targetfs.h"

#include <string>

struct VolumeRestoreResult {
    bool complete = false;
    bool stopped = false;
    int errors = 0; // entries that could not be written (each printed as an ERROR line)
    std::string fatal;
};

// `label` names the volume in the progress lines.
VolumeRestoreResult RestoreVolume(TargetFile &image, const std::string &label, const std::string &destination);
