#pragma once
// Removing a drive-image job's backups: its remote job file and, when the
// job cleans up old versions and its last run had no errors, every image
// version ("delete backup -keepversions:0").
#include "platform/imagetool.h"

class TJob_DriveImage;

// On the calling thread. True only when the job file is gone and, where
// asked for, the tool deleted the versions.
bool RemoveDriveImageBackups(TJob_DriveImage &job, const ImageToolCommand &tool);
