#pragma once
// Imaging one mounted file system into a pax archive compressed with zstd:
// every entry below the mount point on that same file system (other mounts
// below it are kept as empty folders), with owners, modes, times, extended
// attributes, POSIX ACLs, hard links, sparse files, symbolic links, FIFOs
// and device nodes. The archive's names are relative to the mount point, so
// `bsdtar -xpf IMAGE -C /mnt` restores the file system into /mnt.
#include "tools/wbadmin/targetfs.h"

#include <string>

struct VolumeImageResult {
    bool complete = false;   // the archive was written whole
    bool stopped = false;    // a stop request ended it
    bool outOfSpace = false; // the target is full
    int errors = 0;          // entries that could not be read (each printed as an ERROR line)
    std::string fatal;       // why it is not complete (not for a stop)
};

// `skipPath`, when not empty, is a path below the mount point that is left
// out (the target's own folder when the target lies on the imaged file
// system). Prints the progress lines of the volume.
VolumeImageResult ImageVolume(const std::string &mountPoint, const std::string &skipPath, TargetFile &out);
