#include "engine/appsdata/appsrestorerun.h"

#include "base/appstate.h"
#include "base/datetime.h"
#include "base/errors.h"
#include "base/events.h"
#include "base/paths.h"
#include "base/runlog.h"
#include "base/textfile.h"
#include "engine/appsdata/appcatalogue.h"
#include "engine/appsdata/appregistry.h"
#include "engine/appsdata/appsdatalayout.h"
#include "engine/common/jobrunsteps.h"
#include "engine/common/jobworker.h"
#include "engine/common/pathsafety.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"
#include "platform/directoryscan.h"
#include "platform/localfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class AppsRestoreRun : private JobRunSteps {
public:
    explicit AppsRestoreRun(TJob_AppsData &job) : JobRunSteps(job), m_job(job) {}
    void Execute();

private:
    void RestoreApplication(const TAppData &app);
    // False ends the application's folder entries.
    bool RestoreEntry(const TAppData &app, int index, const QString &entry);
    bool MoveAside(const QString &path);
    bool FetchList(const QString &remote, const QString &name, QStringList &into);
    void CopyBack(const QString &entryFolder, const QString &target, const QStringList &folders,
                  const QStringList &files);
    void RestoreKeys(const TAppData &app);
    QString Suffix() const { return AppsDataLayout::RenameSuffix(Clock::Now()); }
    QString TempFile(const QString &name) const { return JoinPath(m_job.TempFolderPath(), name); }

    TJob_AppsData &m_job;
    QString m_root;
};

void AppsRestoreRun::Execute()
{
    // 1.
    const QDateTime start = Clock::Now();
    const QString starting = FillPercentS(T(QStringLiteral("Starting the \"%s\" restore.")), {m_job.stJobName});
    m_job.AddToLog(starting);
    AddEvent(starting);
    m_job.AddEventtoBackupHistory(T(QStringLiteral("Starting the restore.")), false);
    // 2.
    m_job.JobStatus.store(jsRunning);
    m_job.JobOperation.store(joRestore);
    m_job.NotifyChanged();
    // 3.
    const QString logFolder = m_job.LogFolderPath();
    if (!logFolder.isEmpty() && !QFileInfo(logFolder).isDir() && !QDir().mkpath(logFolder))
        AddEvent(T(QStringLiteral("Unable to create folder for log files:")) + QLatin1Char(' ') + logFolder);
    // 4.
    const ConnectResult connected = m_job.ConnectToStorage();
    if (!connected.ok()) {
        AddEvent(connected.errorLine);
        SetCancelling();
    } else {
        m_root = connected.jobFolderPath;
        QDir().mkpath(m_job.TempFolderPath());
        // 5.
        for (const TAppData &app : std::as_const(m_job.RemoteAppsData)) {
            if (Cancelling())
                break;
            if (m_job.RemoteAppsSelectedForRestore.contains(app.AppName))
                RestoreApplication(app);
        }
    }
    // 6.
    m_job.AddRawLineToLog(QString());
    m_job.AddRawLineToLog(QString(49, QLatin1Char('-')));
    m_job.AddWarningToLog(
        T(QStringLiteral("Old directories and Registry keys of applications were renamed before the restore procedure."))
        + QLatin1Char(' ')
        + T(QStringLiteral("If you are not satisfied with the results, you can always return the previous folders and keys."))
        + QLatin1Char(' ')
        + T(QStringLiteral("Search this log for the word \"Renaming\" to see which directories and Registry keys have "
                           "been renamed and where to find them.")));
    // 7.
    QString outcome, event, history;
    qint32 errors = 0, warnings = 0;
    m_job.RunLogCounts(errors, warnings);
    if (Cancelling()) {
        outcome = T(QStringLiteral("Restore is cancelled."));
        event = FillPercentS(T(QStringLiteral("\"%s\" restore is cancelled.")), {m_job.stJobName});
        history = outcome;
        m_job.LastJobResult.Cancelled = true;
    } else if (errors == 0) {
        outcome = FillPercentS(T(QStringLiteral("Restore job \"%s\" is finished with warnings.")), {m_job.stJobName});
        event = outcome;
        history = T(QStringLiteral("Restore job is finished with warnings."));
    } else {
        outcome = FillPercentS(T(QStringLiteral("Restore job \"%s\" is finished with errors.")), {m_job.stJobName});
        event = outcome;
        history = T(QStringLiteral("Restore job is finished with errors."));
    }
    m_job.AddToLog(outcome);
    AddEvent(event);
    m_job.AddEventtoBackupHistory(history, false);
    // 8.
    m_job.AddToLog(T(QStringLiteral("Removing the temporary files.")));
    m_job.DeleteTempFiles();
    m_job.DisconnectFromStorage();
    // 9.
    m_job.SaveRunLog(TJob::RunStamp(start));
    // 10.
    m_job.LastJobResult.EndTime = Clock::NowAsDouble();
    if (!AppState::ApplicationClosing)
        m_job.SaveLocalJobFile(m_job.LocalJobFilePath());
    m_job.CurrentFileOperationProgress.store(0);
    m_job.SetCurrentFileOperationPath(QString());
    m_job.JobStatus.store(jsNone);
    m_job.NotifyChanged();
}

void AppsRestoreRun::RestoreApplication(const TAppData &app)
{
    m_job.AddRawLineToLog(QString());
    m_job.AddRawLineToLog(QString(26, QLatin1Char('-')));
    m_job.AddRawLineToLog(app.AppName);
    if (!IsUsableEntryName(app.AppName)) {
        m_job.AddErrorToLog(T(QStringLiteral("The path leads outside the backup directory:")) + QLatin1Char(' ')
                            + app.AppName);
        return;
    }
    for (int n = 0; n < app.Folders.size() && !Cancelling(); ++n) {
        if (!RestoreEntry(app, n, app.Folders.at(n)))
            break;
    }
    RestoreKeys(app);
}

bool AppsRestoreRun::MoveAside(const QString &path)
{
    const AppEntryForm form = FormOfExpandedEntry(path);
    if (form == AppEntryForm::Folder) {
        m_job.AddRawLineToLog(QString());
        m_job.AddToLog(T(QStringLiteral("Renaming the directory:")) + QLatin1Char(' ') + path);
        const QString clean = QDir::cleanPath(path);
        // Never over an earlier moved copy (two restores in one second).
        if (LocalFiles::RenameNoReplace(clean, clean + Suffix()) != 0) {
            m_job.AddErrorToLog(T(QStringLiteral("Unable to rename the directory.")) + QLatin1Char(' ') + path);
            return false;
        }
        return true;
    }
    if (form == AppEntryForm::File) {
        m_job.AddRawLineToLog(QString());
        m_job.AddToLog(T(QStringLiteral("Renaming the file:")) + QLatin1Char(' ') + path);
        const QString name = PathFileName(path);
        const QString target = path + Suffix();
        if (LocalFiles::RenameNoReplace(path, target) != 0) {
            m_job.AddErrorToLog(FillPercentS(T(QStringLiteral("Unable to rename the file \"%s\" to \"%s\" in directory: %s")),
                                             {name, PathFileName(target), LocalParentPath(path)}));
            return false;
        }
        return true;
    }
    if (form == AppEntryForm::Mask) {
        m_job.AddRawLineToLog(QString());
        m_job.AddToLog(T(QStringLiteral("Renaming the file:")) + QLatin1Char(' ') + path);
        QString folder, pattern;
        SplitMask(path, folder, pattern);
        DirectoryScan::Reader reader(folder);
        DirectoryScan::Entry entry;
        QStringList selected;
        while (reader.ok() && reader.Next(entry)) {
            if (entry.kind != DirectoryScan::Kind::Folder && MaskSelects(pattern, entry.name))
                selected.append(folder + QLatin1Char('/') + entry.name);
        }
        for (const QString &file : std::as_const(selected)) {
            if (!Proceed())
                return true;
            LocalFiles::Status status;
            if (LocalFiles::Stat(file, &status) != 0 || !status.exists || status.isFolder) {
                m_job.AddWarningToLog(T(QStringLiteral("The file does not exist:")) + QLatin1Char(' ') + file);
                continue;
            }
            m_job.AddToLog(T(QStringLiteral("Renaming the file:")) + QLatin1Char(' ') + file);
            const QString target = file + Suffix();
            if (LocalFiles::RenameNoReplace(file, target) != 0)
                m_job.AddErrorToLog(FillPercentS(T(QStringLiteral("Unable to rename the file \"%s\" to \"%s\" in directory: %s")),
                                                 {PathFileName(file), PathFileName(target), folder}));
        }
        return true;
    }
    m_job.AddRawLineToLog(QString());
    m_job.AddWarningToLog(T(QStringLiteral("The source does not exist:")) + QLatin1Char(' ') + path);
    return true;
}

bool AppsRestoreRun::FetchList(const QString &remote, const QString &name, QStringList &into)
{
    const QString local = TempFile(name);
    QFile::remove(local);
    if (m_job.FileOperation(atCopyFromRemoteToLocalFile, local, JoinPath(remote, name), 0, true) != orSuccess)
        return false;
    try {
        into = ReadTextLines(local);
    } catch (const QvError &e) {
        m_job.AddErrorToLog(e.message());
        return false;
    }
    QFile::remove(local);
    return true;
}

bool AppsRestoreRun::RestoreEntry(const TAppData &app, int index, const QString &entry)
{
    // 1.
    const QString path = ExpandAppPath(entry);
    if (path.isEmpty())
        return true;
    // 2.
    if (!MoveAside(path))
        return false;
    if (Cancelling())
        return false;
    // 3.
    const QString entryFolder = JoinPath(JoinPath(m_root, app.AppName), QString::number(index));
    QStringList files, folders;
    if (!FetchList(entryFolder, AppsDataLayout::FilesList, files)
        || !FetchList(entryFolder, AppsDataLayout::FoldersList, folders))
        return false;
    // 4.
    if (files.isEmpty() && folders.isEmpty())
        return true;
    // 5.
    m_job.AddRawLineToLog(QString());
    m_job.AddToLog(T(QStringLiteral("Restoring the directory:")) + QLatin1Char(' ') + path);
    QString target;
    if (path.contains(QStringLiteral("*."))) {
        QString pattern;
        SplitMask(path, target, pattern);
    } else {
        target = LocalParentPath(QDir::cleanPath(path));
    }
    // 6.
    CopyBack(entryFolder, target, folders, files);
    return !Cancelling();
}

void AppsRestoreRun::CopyBack(const QString &entryFolder, const QString &target, const QStringList &folders,
                              const QStringList &files)
{
    QDir().mkpath(m_job.TempFolderPath());
    // The folder the entry lives in may be missing on this computer (a
    // mask's or a file's folder of an application never started here).
    LocalFiles::Status targetStatus;
    if (!files.isEmpty() && LocalFiles::Stat(target, &targetStatus) == 0 && !targetStatus.exists) {
        m_job.AddToLog(T(QStringLiteral("Creating the directory:")) + QLatin1Char(' ') + target);
        if (const int code = LocalFiles::MakePath(target); code != 0) {
            SetCancelling();
            m_job.AddErrorToLog(T(QStringLiteral("Unable to create the directory:")) + QLatin1Char(' ') + target
                                + QStringLiteral(" (") + LocalFiles::ErrorText(code) + QLatin1Char(')'));
            return;
        }
    }
    for (const QString &line : folders) {
        if (!Proceed())
            return;
        if (!IsSafeRelativePath(line)) {
            // A list line never leads outside the folder it is restored into.
            m_job.AddErrorToLog(T(QStringLiteral("The path leads outside the backup directory:")) + QLatin1Char(' ')
                                + line);
            continue;
        }
        const QString folder = JoinPath(target, line);
        LocalFiles::Status status;
        if (LocalFiles::Stat(folder, &status) == 0 && status.exists && status.isFolder)
            continue;
        m_job.AddToLog(T(QStringLiteral("Creating the directory:")) + QLatin1Char(' ') + folder);
        if (const int code = LocalFiles::MakePath(folder); code != 0) {
            SetCancelling();
            m_job.AddErrorToLog(T(QStringLiteral("Unable to create the directory:")) + QLatin1Char(' ') + folder
                                + QStringLiteral(" (") + LocalFiles::ErrorText(code) + QLatin1Char(')'));
            return;
        }
    }
    for (const QString &line : files) {
        if (!Proceed())
            return;
        if (!IsSafeRelativePath(line)) {
            m_job.AddErrorToLog(T(QStringLiteral("The path leads outside the backup directory:")) + QLatin1Char(' ')
                                + line);
            continue;
        }
        if (m_job.FileOperation(atCopyFromRemoteToLocalFile, JoinPath(target, line), JoinPath(entryFolder, line),
                                Retries(), true)
            != orSuccess) {
            SetCancelling();
            return;
        }
    }
}

void AppsRestoreRun::RestoreKeys(const TAppData &app)
{
    const QString appFolder = JoinPath(m_root, app.AppName);
    for (int m = 0; m < app.RegistryPaths.size() && !Cancelling(); ++m) {
        const QString &key = app.RegistryPaths.at(m);
        m_job.AddRawLineToLog(QString());
        const QString hiveName = QString::number(m) + AppsDataLayout::HiveExtension;
        const QString local = TempFile(hiveName);
        QFile::remove(local);
        if (m_job.FileOperation(atCopyFromRemoteToLocalFile, local, JoinPath(appFolder, hiveName), 0, false)
            != orSuccess)
            continue;
        if (key.isEmpty())
            continue;
        if (RegistryKeyExists(key)) {
            m_job.AddToLog(T(QStringLiteral("Renaming the registry key:")) + QLatin1Char(' ') + key);
            const QString leaf = key.mid(key.lastIndexOf(QLatin1Char('\\')) + 1);
            if (!RenameRegKey(m_job, key, leaf + Suffix())) {
                m_job.AddErrorToLog(T(QStringLiteral("Unable to rename the registry key:")) + QLatin1Char(' ') + key);
                return;
            }
        }
        m_job.AddToLog(T(QStringLiteral("Restoring the registry key:")) + QLatin1Char(' ') + key);
        const bool restored = RestoreRegKey(m_job, key, local);
        QFile::remove(local);
        if (!restored) {
            m_job.AddErrorToLog(T(QStringLiteral("Unable to restore the registry key:")) + QLatin1Char(' ') + key);
            return;
        }
    }
}

} // namespace

bool BeginRestore(TJob_AppsData &job)
{
    if (IsActiveStatus(job.JobStatus.load()) || JobWorker::IsRunning(job))
        return false;
    job.JobStatus.store(jsRunning);
    job.JobOperation.store(joReadRestorePoints);
    job.CurrentFileOperationType.store(atNone);
    job.SetCurrentFileOperationPath(QString());
    job.OptionsToJobOptions();
    job.NotifyChanged();
    return true;
}

void AbandonRestore(TJob_AppsData &job)
{
    job.JobStatus.store(jsNone);
    job.NotifyChanged();
}

RestorePointList ReadRestorePoints(TJob_AppsData &job)
{
    const auto T = [&job](const QString &text) { return job.JobTranslate(text); };
    RestorePointList out;
    // 3.
    job.LastJobResult.Cancelled = false;
    job.ClearRunLog();
    // 4., 5.
    const ConnectResult connected = job.ConnectToStorage();
    if (!connected.ok()) {
        job.JobStatus.store(jsNone);
        job.NotifyChanged();
        out.error = T(QStringLiteral("Unable to connect to the backup storage.")) + QStringLiteral("\r\n")
                    + connected.reason;
        return out;
    }
    const QString root = connected.jobFolderPath;
    // 6.1
    DetectLauncherFolders();
    const QString temp = job.TempFolderPath();
    if (!temp.isEmpty())
        QDir().mkpath(temp);
    // 6.2
    job.AddToLog(T(QStringLiteral("Reading the application data.")));
    const bool jobFile =
        !temp.isEmpty()
        && job.FileOperation(atCopyFromRemoteToLocalFile, job.TempJobFilePath(), root + AppState::JobFileExtension(), 0,
                             true)
               == orSuccess;
    const bool flagFetched =
        !temp.isEmpty()
        && job.FileOperation(atCopyFromRemoteToLocalFile, JoinPath(temp, AppsDataLayout::StartFlagFile),
                             JoinPath(root, AppsDataLayout::StartFlagFile), 0, false)
               == orSuccess;
    // A flag that is there but cannot be read counts as there.
    const bool flag = flagFetched || !job.LastFileOperationOutcome().entryMissing;
    // 6.3
    job.DisconnectFromStorage();
    job.CurrentFileOperationType.store(atNone);
    // 6.4
    if (!jobFile) {
        out.error = FillPercentS(T(QStringLiteral("Unable to copy the job file \"%s\" from the backup directory.")),
                                 {job.stJobName + AppState::JobFileExtension()});
        job.DeleteTempFiles();
        job.JobStatus.store(jsNone);
        job.NotifyChanged();
        return out;
    }
    // 6.5
    try {
        job.LoadRemoteJobFile(job.TempJobFilePath(), true);
    } catch (const QvError &e) {
        out.error = e.message();
        job.AddErrorToLog(e.message());
        CancelRestore(job);
        return out;
    }
    job.SetDerivedFields();
    // 6.6
    if (flag) {
        out.error = FillPercentS(T(QStringLiteral("Last backup job was cancelled, so %s is not able to restore your "
                                                  "files. Please copy the backup folder \"%s\" from the storage "
                                                  "manually.")),
                                 {QString::fromLatin1(AppState::ApplicationTitle), job.stJobName});
        job.AddErrorToLog(out.error);
        CancelRestore(job);
        return out;
    }
    // 6.7
    for (const QString &name : std::as_const(job.AppNames)) {
        RestorePoint p;
        p.folderName = name;
        p.displayName = name;
        out.points.append(p);
    }
    out.itemsInPlace = true;
    job.AddToLog(T(QStringLiteral("Please choose the applications you want to restore:")));
    out.ok = true;
    return out;
}

void CancelRestore(TJob_AppsData &job)
{
    job.RemoteAppsSelectedForRestore.clear();
    job.JobStatus.store(jsNone);
    job.DeleteTempFiles();
    job.AddToLog(job.JobTranslate(QStringLiteral("Restore is cancelled.")));
    AddEvent(FillPercentS(job.TranslateForEvent(QStringLiteral("\"%s\" restore is cancelled.")), {job.stJobName}));
    job.AddEventtoBackupHistory(job.JobTranslate(QStringLiteral("Restore is cancelled.")), false);
    job.LastJobResult.Cancelled = true;
    job.LastJobResult.EndTime = Clock::NowAsDouble();
    if (!AppState::ApplicationClosing)
        job.SaveLocalJobFile(job.LocalJobFilePath());
    job.NotifyChanged();
}

bool StartRestore(TJob_AppsData &job, const QStringList &apps, std::function<void()> finished)
{
    if (JobWorker::IsRunning(job))
        return false;
    // In the order of the backup's list, each name once.
    job.RemoteAppsSelectedForRestore.clear();
    for (const QString &name : std::as_const(job.AppNames)) {
        if (apps.contains(name) && !job.RemoteAppsSelectedForRestore.contains(name)) {
            job.RemoteAppsSelectedForRestore.append(name);
            job.AddRawLineToLog(name);
        }
    }
    JobWorker::Hooks hooks;
    hooks.body = [&job] { RestoreInThread(job); };
    hooks.escapedError = [&job](const QString &message) {
        job.JobStatus.store(jsNone);
        AddEvent(FillPercentS(job.JobTranslate(QStringLiteral("Error occured in job \"%s\": %s")),
                              {job.stJobName, message}));
    };
    hooks.finished = std::move(finished);
    return JobWorker::Start(job, std::move(hooks));
}

void RestoreInThread(TJob_AppsData &job)
{
    AppsRestoreRun(job).Execute();
}
