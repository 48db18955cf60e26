#pragma once
// The windows of each job kind, registered by kind code at the windowed
// program's composition root (gui/shell/builtinwindows.h) like the kinds'
// engines are in the core. The main window and the editing windows look a
// kind up here instead of testing a job's kind; a kind without a wizard or
// restore window gets the "not available" information instead. A kind's
// windows are handed only jobs of that kind (engine/common/jobkindengine.h
// AsKindJob gives them the job as its own class).
#include "jobs/jobtypes.h"

#include <QString>
#include <functional>

class QWidget;
class TJob;

struct JobKindWindows {
    // The kind's wizard on `job` (see JobWindows::RunWizard); null when the
    // kind has none in this build.
    std::function<int(TJob &job, const QString &caption, bool clear, QWidget *parent)> Wizard;
    // The kind's restore window on an idle job; null when it has none.
    std::function<void(TJob &job, QWidget *parent)> Restore;
    // Asked before a backup started by hand; false leaves the job alone.
    // The job may be gone when it returns (the caller checks).
    std::function<bool(TJob &job, QWidget *parent)> ConfirmBackup;
    // Asked before the restore window opens; `anyJobActive` tells whether a
    // job is active at the moment it is called. False: no restore.
    std::function<bool(TJob &job, const std::function<bool()> &anyJobActive, QWidget *parent)> ConfirmRestore;
};

namespace JobKindWindowsRegistry {
// Registers (or replaces) the windows of a kind; before any window opens.
void Register(TJobKind kind, JobKindWindows windows);
// The kind's windows; an unregistered kind has none.
JobKindWindows Find(TJobKind kind);
} // namespace JobKindWindowsRegistry
