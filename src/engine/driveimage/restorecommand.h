#pragma once
// The commands that restore a drive-image job's newest version of each of
// its drives from a live system with bsdtar, as the restore window shows
// them for copying: one bsdtar line per drive, in the order of the job's
// drives, each with the drive's mount point as a comment above it. A
// network destination is read from the share mounted at /mnt/share.
#include <QString>

class TJob_DriveImage;

// `host` is the name of the computer the images were made on.
QString RestoreCommandText(const TJob_DriveImage &job, const QString &host);
