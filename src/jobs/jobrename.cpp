// The local part of renaming a job: the local job file and the log folder.
// The destination part (the backup folder and the remote job file of a job
// that has run) goes through the storage primitive, in the storage layer.
#include "jobs/job.h"

#include "base/events.h"
#include "base/paths.h"
#include "jobs/jobtext.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TJob::RenameLocalRecords(const QString &newname)
{
    const QString oldFile = LocalJobFilePath();
    const QString newFile = LocalJobFilePathFor(newname);
    if (QFileInfo::exists(oldFile)) {
        if (QFileInfo::exists(newFile))
            QFile::remove(newFile); // a stale file of a job removed long ago
        if (!QFile::rename(oldFile, newFile)) {
            AddEvent(FillPercentS(TranslateForEvent(QStringLiteral(
                                      "Unable to rename the file \"%s\" to \"%s\" in directory: %s")),
                                  {PathFileName(oldFile), PathFileName(newFile), Folders::DataFolder()}));
            return false;
        }
    } else if (QFileInfo::exists(newFile)) {
        // A job that was never saved takes the name; a stale file of that
        // name must not be loaded as its settings on the next start.
        QFile::remove(newFile);
    }
    // The log folder follows only once the job file carries the new name,
    // so a failed rename never separates a job from its logs.
    const QString oldLogs = LogFolderPath();
    stJobName = newname;
    const QString newLogs = LogFolderPath();
    if (!oldLogs.isEmpty() && !newLogs.isEmpty() && QFileInfo(oldLogs).isDir())
        QDir().rename(oldLogs, newLogs); // failures leave the old logs where they are
    NotifyChanged();
    return true;
}
