#include "engine/appsdata/appsremove.h"

#include "base/appstate.h"
#include "base/events.h"
#include "engine/common/jobworker.h"
#include "jobs/jobkinds.h"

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
