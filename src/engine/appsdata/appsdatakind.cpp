#include "engine/appsdata/appsdatakind.h"

#include "base/appstate.h"
#include "base/events.h"
#include "engine/appsdata/appsbackuprun.h"
#include "engine/appsdata/appsrestorerun.h"
#include "engine/common/jobworker.h"
#include "jobs/jobkinds.h"

namespace {
TJob_AppsData &apps(TJob &job)
{
    return AsKindJob<TJob_AppsData>(job);
}
} // namespace

JobKindEntry AppsDataKind()
{
    JobKindEntry entry;
    entry.Engine = std::make_shared<AppsDataEngine>();
    // Settings are read and written with the user's own rights: nothing to
    // relaunch for a scheduled job either.
    entry.NeedsElevationForBackup = false;
    entry.ScheduledNeedsElevation = false;
    return entry;
}

bool AppsDataEngine::Backup(TJob &job, std::function<void()> finished)
{
    return ::Backup(apps(job), std::move(finished));
}

bool AppsDataEngine::BeginRestore(TJob &job)
{
    return ::BeginRestore(apps(job));
}

RestorePointList AppsDataEngine::ReadRestorePoints(TJob &job)
{
    return ::ReadRestorePoints(apps(job));
}

void AppsDataEngine::AbandonRestore(TJob &job)
{
    job.DeleteTempFiles();
    ::AbandonRestore(apps(job));
}

void AppsDataEngine::CancelRestore(TJob &job)
{
    ::CancelRestore(apps(job));
}

bool AppsDataEngine::StartRestore(TJob &, const RestorePointList &, int, const QString &, const QString &,
                                  std::function<void()>)
{
    return false;
}

bool AppsDataEngine::StartItemsRestore(TJob &job, const QStringList &items, std::function<void()> finished)
{
    return ::StartRestore(apps(job), items, std::move(finished));
}

bool AppsDataEngine::Remove(TJob &job)
{
    return ::Remove(apps(job));
}

bool Remove(TJob_AppsData &job)
{
    if (IsActiveStatus(job.JobStatus.load()) || JobWorker::IsRunning(job))
        return false;
    job.OptionsToJobOptions();
    job.JobOperation.store(joRemove);
    job.JobStatus.store(jsRunning);
    job.NotifyChanged();
    const ConnectResult connected = job.ConnectToStorage();
    if (!connected.ok()) {
        AddEvent(connected.errorLine);
        job.JobStatus.store(jsNone);
        job.NotifyChanged();
        return false;
    }
    const QString root = connected.jobFolderPath;
    bool removed =
        job.FileOperation(atRemoveRemoteFile, QString(), root + AppState::JobFileExtension(), 0, true) == orSuccess;
    if (removed)
        removed = job.FileOperation(atRemoveRemoteNotEmptyFolder, QString(), root, 0, true) == orSuccess;
    job.DisconnectFromStorage();
    job.JobStatus.store(jsNone);
    job.NotifyChanged();
    return removed;
}
