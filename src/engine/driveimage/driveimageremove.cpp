#include "engine/driveimage/driveimageremove.h"

#include "base/appstate.h"
#include "base/events.h"
#include "engine/driveimage/driveimagerun.h"
#include "engine/driveimage/imagetoolcall.h"
#include "engine/driveimage/imagetoolprocess.h"
#include "engine/driveimage/tooloutput.h"
#include "jobs/jobkinds.h"

bool RemoveDriveImageBackups(TJob_DriveImage &job, const ImageToolCommand &tool)
{
    if (IsActiveStatus(job.JobStatus.load()))
        return false;
    job.OptionsToJobOptions();
    job.JobOperation.store(joRemove);
    const ConnectResult connected = job.ConnectToStorage();
    if (!connected.ok()) {
        AddEvent(connected.errorLine);
        return false;
    }
    const QString root = connected.jobFolderPath;
    bool removed = job.FileOperation(atRemoveRemoteFile, QString(), root + AppState::JobFileExtension(), 0, true) == orSuccess;
    if (removed && job.AutocleanOldBackups && job.LastJobResult.ErrorsCount == 0) {
        if (!tool.ok()) {
            AddEvent(ImageToolStartError(job, tool));
            removed = false;
        } else {
            ToolLineHandler handler(job);
            const ImageToolRun run = RunImageTool(tool, KeepVersionsCall(job, root, QStringLiteral("0")),
                                                  [&handler](const QString &line) { handler.Handle(line); });
            removed = run.started && run.exitedNormally && run.exitCode == 0 && handler.Errors() == 0;
            if (!removed)
                AddEvent(run.started ? QStringLiteral("wbadmin: exit code %1").arg(run.exitCode) : run.startError);
            else // the job's folder, now empty
                job.FileOperation(atRemoveRemoteEmptyFolder, QString(), root, 0, false);
        }
    }
    job.DisconnectFromStorage();
    return removed;
}
