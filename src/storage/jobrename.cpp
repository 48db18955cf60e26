// TJob::ChangeName: renaming a job everywhere its name is used. A job that
// has run keeps its backups under its name at the destination, so they are
// renamed there first, through the storage primitive; the local records
// follow (TJob::RenameLocalRecords).
#include "base/appstate.h"
#include "base/events.h"
#include "base/paths.h"
#include "jobs/job.h"

namespace {
// The job's folder at the destination with its last component replaced:
// "/backups/Old" -> "/backups/New", "/Old" -> "/New", and a relative cloud
// path "Old" -> "New".
QString siblingFolder(const QString &folder, const QString &newname)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString parent = LocalParentPath(base);
    if (parent.isEmpty())
        return newname;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + newname;
    return parent + QLatin1Char('/') + newname;
}
} // namespace

bool TJob::ChangeName(const QString &newname)
{
    if (newname == stJobName)
        return true;
    if (LastJobResult.EndTime == 0)
        return RenameLocalRecords(newname);

    // The job has run: its backups at the destination are renamed first.
    JobStatus.store(jsRunning);
    JobOperation.store(joRename);
    OptionsToJobOptions();
    NotifyChanged();
    const ConnectResult connected = ConnectToStorage();
    if (!connected.ok()) {
        AddEvent(connected.errorLine);
        JobStatus.store(jsNone);
        NotifyChanged();
        return false;
    }
    const QString folder = connected.jobFolderPath;
    const QString ext = AppState::JobFileExtension();
    const QString newFolder = siblingFolder(folder, newname);
    bool result = false;
    if (FileOperation(atRenameRemoteFolder, newFolder, folder, 0, false) == orSuccess) {
        if (FileOperation(atRenameRemoteFile, newFolder + ext, folder + ext, 0, false) == orSuccess) {
            result = RenameLocalRecords(newname);
            // The job keeps its old name: its backups must keep it too, or the
            // next run would no longer find its backup set.
            if (!result)
                FileOperation(atRenameRemoteFile, folder + ext, newFolder + ext, 0, false);
        }
        if (!result)
            FileOperation(atRenameRemoteFolder, folder, newFolder, 0, false);
    }
    DisconnectFromStorage();
    JobStatus.store(jsNone);
    NotifyChanged();
    return result;
}
