#pragma once
// The seam every job kind plugs into: its engine. The scheduler, the
// command line and the windows never test a job's kind; they look up the
// kind's engine in the registry (engine/common/jobkindregistry.h) and call
// it. An engine is handed only jobs of the kind it was registered for.
//
// Threads: every member is called on the thread that owns the jobs (the
// main thread). Backup and StartRestore start a worker of their own
// (engine/common/jobworker.h) and return at once; the other members run on
// the calling thread. Errors are never thrown out of an engine: they go to
// the job's run log and the events list, and the return value says whether
// the step happened.
#include "engine/common/restorepointlist.h"

#include <QString>
#include <QStringList>
#include <functional>

class TJob;

class JobKindEngine {
public:
    virtual ~JobKindEngine();

    // Starts a backup run of `job` on a worker thread and returns at once.
    // Refused (false, nothing changed) while the job has an active run or
    // its previous worker has not ended. `finished`, when given, runs on the
    // worker as its last action (the job is idle again by then); a caller
    // captures there what must live exactly as long as the run (its lock).
    virtual bool Backup(TJob &job, std::function<void()> finished) = 0;

    // A restore, in the order the restore window and the command line go
    // through it. BeginRestore marks the job busy reading its restore points
    // (false while it is active); ReadRestorePoints connects and lists them
    // (on failure the restore has ended and `error` says why); then either
    // StartRestore starts the worker with the chosen point (-1: the whole
    // set of a mirror), or AbandonRestore (nothing chosen yet, the job just
    // goes idle) or CancelRestore (the restore ends cancelled, logged and
    // saved) ends it.
    virtual bool BeginRestore(TJob &job) = 0;
    virtual RestorePointList ReadRestorePoints(TJob &job) = 0;
    virtual void AbandonRestore(TJob &job) = 0;
    virtual void CancelRestore(TJob &job) = 0;
    // `password` opens the archives of a compressed point and is never
    // logged. False (nothing started) while a worker of the job still runs.
    virtual bool StartRestore(TJob &job, const RestorePointList &points, int index, const QString &outputPath,
                              const QString &password, std::function<void()> finished) = 0;

    // The restore of a list whose points are items restored in place
    // (RestorePointList::itemsInPlace): `items` are the chosen points'
    // folder names. False (nothing started) for a kind without such items
    // or while a worker of the job still runs.
    virtual bool StartItemsRestore(TJob &job, const QStringList &items, std::function<void()> finished);

    // Deletes the job's backups at its destination, on the calling thread.
    // True when they are gone; a failed connection is reported as an event.
    // Refused (false) while the job has an active run.
    virtual bool Remove(TJob &job) = 0;

    // The job's backup needs administrator rights: the windowed program then
    // hands the run to an elevated instance of itself.
    virtual bool NeedsElevationForBackup(const TJob &job) const = 0;
    // A run of the job can be paused (and resumed) by the user.
    virtual bool CanPause(const TJob &job) const = 0;
    // A worker of the job has not ended yet: it may still touch the job,
    // even after the job's status went back to idle, so the job must not be
    // destroyed meanwhile.
    virtual bool IsRunInProgress(const TJob &job) const;
};

// The job an engine of kind `KindJob` is handed, as its own class. The
// registry hands an engine only jobs of the kind it was registered for, so
// this is the one place where a job meets its class.
template <class KindJob>
KindJob &AsKindJob(TJob &job)
{
    return static_cast<KindJob &>(job);
}
template <class KindJob>
const KindJob &AsKindJob(const TJob &job)
{
    return static_cast<const KindJob &>(job);
}
