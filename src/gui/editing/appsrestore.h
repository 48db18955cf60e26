#pragma once
// The windowed restore of an application-data job: the selection window of
// the backed-up applications (with its loading panel while the backup's
// job file is read), then the engine's in-place restore worker.
#include "gui/editing/filesrestore.h"

class QWidget;
class TJob_AppsData;

// Runs the interactive half on the main thread and starts the worker (the
// warning about running applications was asked before). Refused: the job
// is busy; Failed: the backup could not be read (the error was shown);
// Cancelled: the user stopped before the worker started.
RestoreStart RestoreAppsDataJob(TJob_AppsData &job, QWidget *parent = nullptr);
