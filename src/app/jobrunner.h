#pragma once
// How the application core starts, removes and waits for a job's runs. The
// scheduler, the windows and the command line only ask "start this job's
// backup"; the runner of this build finds the job kind's engine in the
// registry (engine/common/jobkindregistry.h) and holds the job's lock
// across processes for the run. Tests replace the runner with a recorder so
// that the scheduler rules run without real backups.
#include "jobs/job.h"

#include <QString>
#include <memory>

// How a start went.
enum class BackupStart {
    Started,         // the job runs (jsRunning, its worker started)
    KindUnavailable, // the kind cannot run in this build: refused with RefuseJobKind
    Locked,          // another process runs the job: refused with RefuseLockedJob
    LockFailed,      // the job's lock could not be used: refused likewise
    NotYet,          // the previous worker of the job has not ended: the job stays waiting
};

class JobRunner {
public:
    virtual ~JobRunner();
    // Starts the backup of a waiting job with its kind's engine. A start
    // that cannot happen never leaves the job waiting, except NotYet (the
    // next scheduler tick tries again).
    virtual BackupStart StartBackup(TJob &job) = 0;
    // True when the job's backup needs administrator rights (by its kind).
    virtual bool RequiresElevationForBackup(TJob &job);
    // The kind's Remove: deletes the job's backup folder at its destination.
    // Runs on the calling thread; true on success. A kind that cannot run
    // adds its refusal as an event and returns false.
    virtual bool RemoveBackups(TJob &job) = 0;
    // A worker of the job has not ended yet (it may still touch the job,
    // even after the job's status went back to idle).
    virtual bool IsRunInProgress(const TJob &job) { return IsActiveStatus(job.JobStatus.load()); }
};

// The runner of this build: every kind's engine from the registry; the kinds
// without an engine are refused.
std::unique_ptr<JobRunner> CreateEngineJobRunner();

// The refusal of a job whose kind cannot run in this build: the queued job
// goes back to idle with its start stamped (so the same scheduled start does
// not queue it again), its run log holds the error, the run counts as
// cancelled, and the event "<message> (<job name>)" is added.
void RefuseJobKind(TJob &job, const QString &message);
// The text of that refusal for the job's kind, e.g. "Drive image jobs cannot run in this build."
QString JobKindUnavailableText(const TJob &job);
