#include "gui/editing/appsrestore.h"

#include "app/jobrunlock.h"
#include "engine/appsdata/appsrestorerun.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/appsrestorelist.h"
#include "jobs/jobkinds.h"
#include "options/options.h"

RestoreStart RestoreAppsDataJob(TJob_AppsData &job, QWidget *parent)
{
    // Not while another process runs, restores or removes the job.
    QString refusal;
    const JobLock lock = LockJob(job, &refusal);
    if (!lock.IsHeld()) {
        ShowErrorDialog(refusal, parent);
        return RestoreStart::Refused;
    }
    const QString busyText =
        Translate(QStringLiteral("Unable to complete the action at the moment. Please try again in several seconds."));
    if (!BeginRestore(job)) {
        ShowErrorDialog(busyText, parent);
        return RestoreStart::Refused;
    }
    TfrmRestoreList_AppsData window(parent);
    window.ShowLoading();
    const RestorePointList apps = ReadRestorePoints(job);
    window.hide();
    if (!apps.ok) {
        // The engine has made the job idle again (and logged a cancelled
        // restore where the backup cannot be restored).
        ShowErrorDialog(apps.error, parent);
        return RestoreStart::Failed;
    }
    QStringList names;
    for (const RestorePoint &p : apps.points)
        names.append(p.folderName);
    window.SetApplications(names);
    if (ExecModal(window) != 1 || window.CheckedApplications().isEmpty()) {
        CancelRestore(job);
        return RestoreStart::Cancelled;
    }
    // The worker keeps the lock until its end.
    if (!StartRestore(job, window.CheckedApplications(), [lock] {})) {
        CancelRestore(job);
        ShowErrorDialog(busyText, parent);
        return RestoreStart::Refused;
    }
    return RestoreStart::Started;
}
