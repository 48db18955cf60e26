#pragma once
// The restore of an application-data backup, in place: the main thread
// reads which applications the backup holds (the remote job file, whose
// catalogue entries are used instead of this computer's catalogue), the
// user chooses, and the worker moves each chosen application's current
// folders, files and settings keys aside (" - RENAMED ON " and the date),
// copies the backed-up files back and loads the saved keys.
#include "engine/common/restorepointlist.h"

#include <QStringList>
#include <functional>

class TJob_AppsData;

// Marks the job busy reading its backup; false when it is active.
bool BeginRestore(TJob_AppsData &job);
// The chooser was closed before anything was read: the job is idle again.
void AbandonRestore(TJob_AppsData &job);
// Connects and reads the remote job file and the start flag. The points are
// the backed-up applications (itemsInPlace). A backup whose last run did not
// finish is refused: the error is logged and the restore ends cancelled.
RestorePointList ReadRestorePoints(TJob_AppsData &job);
// The user chose nothing: the restore ends cancelled, logged and saved.
void CancelRestore(TJob_AppsData &job);
// Starts the worker for the chosen applications (names from the list).
bool StartRestore(TJob_AppsData &job, const QStringList &apps, std::function<void()> finished = {});
// The restore itself, on the calling thread.
void RestoreInThread(TJob_AppsData &job);
