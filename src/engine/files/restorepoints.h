#pragma once
// The preparation of a restore, without any window: the main thread marks
// the job busy, reads the list of restore points from the destination, and
// then either starts the worker with the chosen point or ends the restore
// cancelled. The folder picker, the restore-point window and the password
// box of the windowed program (and the command line) sit between these
// calls.
#include "engine/common/restorepointlist.h"

class TJob_FilesAndFolders;

// Marks the job busy reading restore points (jsRunning,
// joReadRestorePoints), clears the shown path and takes the option
// snapshot. False when the job is active.
bool BeginRestore(TJob_FilesAndFolders &job);

// The user closed the folder picker: the job is idle again.
void AbandonRestore(TJob_FilesAndFolders &job);

// Connects, downloads the remote job file and the start flag, and returns
// the restore points. Sets the job's backup type from the set's marker.
// A synchronisation set whose last run did not finish cannot be restored:
// the error is logged and the restore ends cancelled.
RestorePointList ReadRestorePoints(TJob_FilesAndFolders &job);

// The user cancelled the choice (or anything before the worker): the
// restore ends cancelled, logged and saved.
void CancelRestore(TJob_FilesAndFolders &job);
