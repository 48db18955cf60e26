#pragma once
// The drives a drive-image job can image: the mounted file systems that hold
// data, each with its mount point, label, file system type and size. Pseudo
// file systems (proc, sysfs, tmpfs, cgroups, ...) are left out.
#include <QList>
#include <QString>

struct ImageDrive {
    QString mountPoint;
    QString label;       // the file system's label; empty when it has none
    QString fileSystem;  // "ext4", "vfat", ...
    qint64 sizeBytes = 0;
};

namespace ImageDrives {
// The drives in the order of the mounts table, one entry per mount point
// (the mount in effect).
QList<ImageDrive> List();
// True for a file system type that holds no data of its own.
bool IsPseudoFileSystem(const QString &type);
} // namespace ImageDrives
