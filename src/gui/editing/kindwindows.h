#pragma once
// The windows of each job kind as this build has them, for the registry of
// kind windows (gui/common/jobkindwindows.h).
#include "gui/common/jobkindwindows.h"

// The files-and-folders wizard and restore window.
JobKindWindows FilesAndFoldersWindows();
// Drive images: the wizard and the restore window; a restore never starts
// beside running jobs.
JobKindWindows DriveImageWindows();
// Application data: the wizard, the restore window of the backed-up
// applications, and the warnings about running applications before a
// backup and a restore.
JobKindWindows AppsDataWindows();
