// The backup run of an application-data job, step by step: connect, read
// whether an earlier backup exists and finished, mirror every entry of the
// chosen applications, save their settings keys, write the remote job file
// and report.
#include "engine/appsdata/appsbackuprun.h"

#include "base/appstate.h"
#include "base/bytesize.h"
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
#include "engine/common/runoutcome.h"
#include "engine/common/runreport.h"
#include "engine/common/tempfiles.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"
#include "platform/dconf.h"
#include "platform/directoryscan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

const QString kSeparatorLine(29, QLatin1Char('-'));

// The state of the entry being mirrored.
struct EntryLists {
    QStringList previousFiles, previousTimes, previousFolders;
    QHash<QString, qsizetype> previousIndex;
    QSet<QString> previousFolderSet;
    QStringList newFiles, newTimes, newFolders;
    QSet<QString> newFileSet, newFolderSet;
};

class AppsBackupRun : private JobRunSteps {
public:
    explicit AppsBackupRun(TJob_AppsData &job) : JobRunSteps(job), m_job(job) {}
    void Execute();

private:
    QString TempFile(const QString &name) const { return JoinPath(m_tempFolder, name); }
    bool PrepareTempFolder();
    void CheckPreviousBackup();
    void BackupApplication(const QString &name);
    void BackupEntry(const QString &appFolder, int index, const QString &entry);
    void BackupKey(const QString &appFolder, int index, const QString &keyPath);
    void FetchPreviousLists();
    void Walk(const QString &folder, const QString &relative);
    void BackupSingleFile(const QString &path);
    void BackupByMask(const QString &path);
    void BackupFile(const QString &source, const QString &relative, const QString &timeText);
    void KeepPrevious(const QString &relative);
    void RemoveVanished();
    void StoreLists();
    void AddNewFolder(const QString &relative);
    QString Summary();
    void Finish(const QString &finalLine);
    void NotConnected();

    TJob_AppsData &m_job;
    QDateTime m_stamp;
    QString m_root; // K
    QString m_connectError;
    QString m_tempFolder;
    bool m_previousBackup = false;
    QList<TAppData> m_catalogue;
    // The entry being mirrored: its folder J at the destination and its lists.
    QString m_entryFolder;
    EntryLists m_lists;
};

void AppsBackupRun::Execute()
{
    // 1.
    m_stamp = Clock::Now();
    m_job.AddEventtoBackupHistory(T(QStringLiteral("Starting the backup.")), false);
    // 2.
    const ConnectResult connected = m_job.ConnectToStorage();
    if (!connected.ok())
        m_connectError = connected.reason;
    m_root = connected.jobFolderPath;
    // 3.
    m_job.EnsureLogFolder();
    // 4.
    if (m_root.isEmpty()) {
        NotConnected();
        return;
    }
    // 5.
    if (!PrepareTempFolder())
        SetCancelling();
    m_job.CurrentBackupSize.store(0);
    m_job.CurrentBackupFilesProcessed.store(0);
    // 6.
    if (!Cancelling() && !AppCatalogueLoaded()) {
        m_job.AddToLog(T(QStringLiteral("Loading supported application data.")));
        if (!EnsureAppCatalogue()) {
            SetCancelling();
            AddEvent(FillPercentS(T(QStringLiteral("\"%s\" backup is cancelled:")), {m_job.stJobName})
                     + QLatin1Char(' ') + T(QStringLiteral("Loading supported application data.")));
        }
    }
    m_catalogue = AppCatalogue();
    // 7., 8.
    if (!Cancelling())
        CheckPreviousBackup();
    // 9.
    for (const QString &name : std::as_const(m_job.AppNames)) {
        if (Cancelling())
            break;
        BackupApplication(name);
    }
    // 10.
    if (!Cancelling()) {
        if (!m_job.SaveRemoteJobFile(m_job.TempJobFilePath(), m_catalogue)) {
            m_job.AddErrorToLog(
                T(QStringLiteral("Unable to save the settings. Please check the possibility to write to the file:"))
                + QLatin1Char(' ') + m_job.TempJobFilePath());
            SetCancelling();
        } else if (m_job.FileOperation(atCopyFromLocalToRemoteFile, m_job.TempJobFilePath(),
                                       m_root + AppState::JobFileExtension(), Retries(), true)
                   != orSuccess) {
            SetCancelling();
        }
        m_job.AddRawLineToLog(QString());
        if (!Cancelling())
            m_job.FileOperation(atRemoveRemoteFile, QString(), JoinPath(m_root, AppsDataLayout::StartFlagFile), 0,
                                false);
    }
    // 11.
    m_job.CurrentFileOperationProgress.store(0);
    m_job.SetCurrentFileOperationPath(QString());
    m_job.AddRawLineToLog(QString());
    m_job.AddRawLineToLog(kSeparatorLine);
    // 12. - 17.
    Finish(Summary());
}

bool AppsBackupRun::PrepareTempFolder()
{
    m_job.DeleteTempFiles();
    m_tempFolder = m_job.TempFolderPath();
    if (!m_tempFolder.isEmpty() && (QFileInfo(m_tempFolder).isDir() || QDir().mkpath(m_tempFolder)))
        return true;
    // Every state list passes through this folder: without it nothing can be stored.
    m_job.AddErrorToLog(T(QStringLiteral("The directory does not exist:")) + QLatin1Char(' ')
                        + (m_tempFolder.isEmpty() ? m_job.JobOptions.General.PathForTempFiles : m_tempFolder));
    return false;
}

void AppsBackupRun::CheckPreviousBackup()
{
    // 7.
    if (!m_job.JobOptions.Logging.DontLogCopyingInternalFiles)
        m_job.AddToLog(T(QStringLiteral("Copying database files.")));
    m_previousBackup = m_job.FileOperation(atCopyFromRemoteToLocalFile, m_job.TempJobFilePath(),
                                           m_root + AppState::JobFileExtension(), 0, false)
                       == orSuccess;
    if (!m_previousBackup && !m_job.LastFileOperationOutcome().entryMissing) {
        // Only a job file that is not there starts a new backup; one that
        // cannot be read leaves the backup as it is.
        m_job.AddErrorToLog(FillPercentS(T(QStringLiteral("Unable to copy the job file \"%s\" from the backup directory.")),
                                         {m_job.stJobName + AppState::JobFileExtension()})
                            + QLatin1Char(' ') + m_job.LastFileOperationOutcome().error);
        SetCancelling();
        return;
    }
    // 8.1
    const QString flag = JoinPath(m_root, AppsDataLayout::StartFlagFile);
    const bool flagFound =
        m_job.FileOperation(atCopyFromRemoteToLocalFile, TempFile(AppsDataLayout::StartFlagFile), flag, 0, false)
        == orSuccess;
    if (!flagFound && !m_job.LastFileOperationOutcome().entryMissing) {
        m_job.AddErrorToLog(m_job.LastFileOperationOutcome().error + QStringLiteral(": ") + flag);
        SetCancelling();
        return;
    }
    if (flagFound) {
        m_job.AddWarningToLog(T(QStringLiteral("The previous backup has been cancelled and the backup files may be corrupted."))
                              + QLatin1Char(' ') + T(QStringLiteral("We have to remove the previous backup.")));
        if (m_job.FileOperation(atRemoveRemoteNotEmptyFolder, QString(), m_root, 0, true) != orSuccess) {
            SetCancelling();
            return;
        }
        m_job.FileOperation(atRemoveRemoteFile, QString(), m_root + AppState::JobFileExtension(), 0, false);
        m_previousBackup = false;
    }
    // 8.2
    if (!m_previousBackup)
        m_job.FileOperation(atCreateRemoteFolder, QString(), m_root, 0, false);
    QString error;
    if (!WriteTempStateList(TempFile(AppsDataLayout::StartFlagFile), {}, &error)) {
        m_job.AddErrorToLog(error);
        SetCancelling();
        return;
    }
    if (m_job.FileOperation(atCopyFromLocalToRemoteFile, TempFile(AppsDataLayout::StartFlagFile), flag, Retries(), true)
        != orSuccess)
        SetCancelling();
}

void AppsBackupRun::BackupApplication(const QString &name)
{
    // 9.1
    m_job.AddRawLineToLog(kSeparatorLine);
    m_job.AddRawLineToLog(name);
    m_job.AddRawLineToLog(QString());
    if (!IsUsableEntryName(name)) {
        // The name becomes a folder at the destination: one that is not a
        // plain folder name would lead outside the backup.
        m_job.AddErrorToLog(T(QStringLiteral("The path leads outside the backup directory:")) + QLatin1Char(' ')
                            + name);
        return;
    }
    const QString appFolder = JoinPath(m_root, name);
    m_job.FileOperation(atCreateRemoteFolder, QString(), appFolder, 0, false);
    // 9.2
    const TAppData *app = FindApp(m_catalogue, name);
    if (!app)
        return;
    // 9.3
    for (int n = 0; n < app->Folders.size() && !Cancelling(); ++n)
        BackupEntry(appFolder, n, app->Folders.at(n));
    // 9.4
    for (int m = 0; m < app->RegistryPaths.size() && !Cancelling(); ++m)
        BackupKey(appFolder, m, app->RegistryPaths.at(m));
}

void AppsBackupRun::BackupKey(const QString &appFolder, int index, const QString &keyPath)
{
    const QString hiveName = QString::number(index) + AppsDataLayout::HiveExtension;
    const QString remote = JoinPath(appFolder, hiveName);
    if (!RegistryKeyExists(keyPath)) {
        // A key that is known to be gone loses its copy; when the database
        // cannot be asked at all, the copy stays.
        if (Dconf::Available() && Dconf::List(QStringLiteral("/")).ok)
            m_job.FileOperation(atRemoveRemoteFile, QString(), remote, 0, false);
        m_job.AddRawLineToLog(QString());
        return;
    }
    m_job.AddRawLineToLog(QString());
    m_job.AddToLog(T(QStringLiteral("Starting the registry key backup:")) + QLatin1Char(' ') + keyPath);
    const QString local = TempFile(hiveName);
    // The earlier copy is replaced only by a complete new one.
    if (SaveRegKey(m_job, keyPath, local)) {
        if (m_job.FileOperation(atCopyFromLocalToRemoteFile, local, remote, Retries(), true) != orSuccess)
            SetCancelling();
    }
    QFile::remove(local);
    m_job.AddRawLineToLog(QString());
}

void AppsBackupRun::FetchPreviousLists()
{
    bool filesListFound = false;
    const struct {
        const QString &name;
        QStringList &list;
    } lists[] = {{AppsDataLayout::FilesList, m_lists.previousFiles},
                 {AppsDataLayout::FoldersList, m_lists.previousFolders},
                 {AppsDataLayout::TimesList, m_lists.previousTimes}};
    for (const auto &l : lists) {
        const QString local = TempFile(l.name);
        QFile::remove(local);
        if (m_job.FileOperation(atCopyFromRemoteToLocalFile, local, JoinPath(m_entryFolder, l.name), 0, false)
            != orSuccess)
            continue;
        filesListFound = filesListFound || &l.list == &m_lists.previousFiles;
        try {
            l.list = ReadTextLines(local);
        } catch (const QvError &e) {
            m_job.AddErrorToLog(e.message());
        }
        QFile::remove(local);
    }
    // An entry that the earlier backup did not have (an application added to
    // the job since) gets its folder now, for destinations that do not
    // create the parents of a copied file.
    if (!filesListFound)
        m_job.FileOperation(atCreateRemoteFolder, QString(), m_entryFolder, 0, false);
    // Only lines that stay inside the entry's folder are ever used.
    QStringList files, times, folders;
    for (qsizetype i = 0; i < m_lists.previousFiles.size(); ++i) {
        if (!IsSafeRelativePath(m_lists.previousFiles.at(i)))
            continue;
        files.append(m_lists.previousFiles.at(i));
        times.append(m_lists.previousTimes.value(i));
    }
    for (const QString &f : std::as_const(m_lists.previousFolders)) {
        if (IsSafeRelativePath(f))
            folders.append(f);
    }
    m_lists.previousFiles = files;
    m_lists.previousTimes = times;
    m_lists.previousFolders = folders;
    for (qsizetype i = 0; i < files.size(); ++i)
        m_lists.previousIndex.insert(files.at(i), i);
    m_lists.previousFolderSet = QSet<QString>(folders.begin(), folders.end());
}

void AppsBackupRun::BackupEntry(const QString &appFolder, int index, const QString &entry)
{
    // 1.
    m_lists = EntryLists();
    m_entryFolder = JoinPath(appFolder, QString::number(index));
    // 2.
    if (m_previousBackup)
        FetchPreviousLists();
    else
        m_job.FileOperation(atCreateRemoteFolder, QString(), m_entryFolder, 0, false);
    // 3.
    const QString path = ExpandAppPath(entry);
    m_job.AddRawLineToLog(QString());
    switch (path.isEmpty() ? AppEntryForm::Missing : FormOfExpandedEntry(path)) {
    case AppEntryForm::Folder: {
        // 4.
        m_job.AddToLog(T(QStringLiteral("Starting the directory backup:")) + QLatin1Char(' ') + path);
        QString top = QDir::cleanPath(path);
        top = PathFileName(top);
        if (top.isEmpty())
            break;
        if (!m_lists.previousFolderSet.contains(top)
            && m_job.FileOperation(atCreateRemoteFolder, QString(), JoinPath(m_entryFolder, top), Retries(), true)
                   != orSuccess) {
            // Nothing below it can be stored: what was stored stays.
            KeepPrevious(top);
            break;
        }
        AddNewFolder(top);
        Walk(QDir::cleanPath(path), top);
        break;
    }
    case AppEntryForm::File:
        // 5.
        m_job.AddToLog(T(QStringLiteral("Starting the file backup:")) + QLatin1Char(' ') + path);
        BackupSingleFile(path);
        break;
    case AppEntryForm::Mask: {
        // 6.
        QString folder, pattern;
        SplitMask(path, folder, pattern);
        if (QFileInfo(folder).isDir()) {
            m_job.AddToLog(T(QStringLiteral("Starting the file backup:")) + QLatin1Char(' ') + path);
            BackupByMask(path);
        } else if (QFileInfo::exists(folder)) {
            KeepPrevious(QString());
        } else {
            // Unknown whether it is gone when its parent cannot be listed.
            const QFileInfo parent(LocalParentPath(folder));
            if (parent.exists() && !(parent.isReadable() && parent.isExecutable()))
                KeepPrevious(QString());
        }
        break;
    }
    case AppEntryForm::Missing: {
        // "Could not read" is never "gone": an entry below a folder that
        // cannot be listed keeps what was stored.
        if (!path.isEmpty()) {
            const QFileInfo parent(LocalParentPath(path));
            if (parent.exists() && !(parent.isReadable() && parent.isExecutable()))
                KeepPrevious(QString());
        }
        break;
    }
    }
    // 7.
    m_job.AddRawLineToLog(QString());
    if (Cancelling())
        return;
    // 8.
    RemoveVanished();
    if (Cancelling())
        return;
    // 9. - 11.
    StoreLists();
}

void AppsBackupRun::AddNewFolder(const QString &relative)
{
    if (m_lists.newFolderSet.contains(relative))
        return;
    m_lists.newFolders.append(relative);
    m_lists.newFolderSet.insert(relative);
}

void AppsBackupRun::KeepPrevious(const QString &relative)
{
    // Everything stored below `relative` ("" for the whole entry) is
    // carried over unchanged, so that its copy stays at the destination.
    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    if (!relative.isEmpty() && m_lists.previousFolderSet.contains(relative))
        AddNewFolder(relative);
    for (const QString &f : std::as_const(m_lists.previousFolders)) {
        if (f.startsWith(prefix))
            AddNewFolder(f);
    }
    for (qsizetype i = 0; i < m_lists.previousFiles.size(); ++i) {
        const QString &f = m_lists.previousFiles.at(i);
        if (!f.startsWith(prefix) || m_lists.newFileSet.contains(f))
            continue;
        m_lists.newFiles.append(f);
        m_lists.newTimes.append(m_lists.previousTimes.value(i));
        m_lists.newFileSet.insert(f);
    }
}

void AppsBackupRun::Walk(const QString &folder, const QString &relative)
{
    if (!Proceed())
        return;
    DirectoryScan::Reader reader(folder);
    if (!reader.ok()) {
        m_job.AddErrorToLog(reader.error() + QStringLiteral(": ") + folder);
        KeepPrevious(relative);
        return;
    }
    const bool skipHidden = m_job.JobOptions.Processing.SkipHiddenSystemFiles;
    const QString tempRoot = QDir::cleanPath(m_job.JobOptions.General.PathForTempFiles);
    DirectoryScan::Entry entry;
    while (reader.Next(entry)) {
        if (!Proceed())
            return;
        if (skipHidden && entry.name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder + QLatin1Char('/') + entry.name;
        const QString rel = relative + QLatin1Char('/') + entry.name;
        DirectoryScan::Kind kind = entry.kind;
        qint64 modified = entry.modifiedMs;
        bool timeKnown = entry.timeKnown;
        if (kind == DirectoryScan::Kind::Link) {
            // A link to a file is stored as the file it names; links to
            // folders are not followed (they may loop or leave the entry).
            const QFileInfo target(path);
            if (!target.isFile())
                continue;
            kind = DirectoryScan::Kind::File;
            modified = target.lastModified().toMSecsSinceEpoch();
            timeKnown = true;
        }
        if (kind == DirectoryScan::Kind::Folder) {
            if (QDir::cleanPath(path).compare(tempRoot, Qt::CaseInsensitive) == 0)
                continue;
            AddNewFolder(rel);
            if (!m_lists.previousFolderSet.contains(rel)
                && m_job.FileOperation(atCreateRemoteFolder, QString(), JoinPath(m_entryFolder, rel), Retries(), true)
                       != orSuccess) {
                SetCancelling();
                return;
            }
            Walk(path, rel);
            if (Cancelling())
                return;
        } else if (kind == DirectoryScan::Kind::File) {
            if (!timeKnown) {
                m_job.AddWarningToLog(T(QStringLiteral("The file does not exist:")) + QLatin1Char(' ') + path);
                continue;
            }
            BackupFile(path, rel, AppsDataLayout::FileTimeText(modified));
            if (Cancelling())
                return;
        }
    }
    if (!reader.error().isEmpty()) {
        m_job.AddErrorToLog(reader.error() + QStringLiteral(": ") + folder);
        KeepPrevious(relative);
    }
}

void AppsBackupRun::BackupSingleFile(const QString &path)
{
    if (!Proceed())
        return;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    BackupFile(path, info.fileName(), AppsDataLayout::FileTimeText(info.lastModified().toMSecsSinceEpoch()));
}

void AppsBackupRun::BackupByMask(const QString &path)
{
    if (!Proceed())
        return;
    QString folder, pattern;
    SplitMask(path, folder, pattern);
    DirectoryScan::Reader reader(folder);
    if (!reader.ok()) {
        m_job.AddErrorToLog(reader.error() + QStringLiteral(": ") + folder);
        KeepPrevious(QString());
        return;
    }
    DirectoryScan::Entry entry;
    while (reader.Next(entry)) {
        if (!Proceed())
            return;
        if (entry.kind == DirectoryScan::Kind::Folder || entry.kind == DirectoryScan::Kind::Special
            || !MaskSelects(pattern, entry.name))
            continue;
        const QString file = folder + QLatin1Char('/') + entry.name;
        qint64 modified = entry.modifiedMs;
        bool timeKnown = entry.timeKnown;
        if (entry.kind == DirectoryScan::Kind::Link) {
            // Stored as the file it names; a link to anything else is passed over.
            const QFileInfo target(file);
            if (!target.isFile())
                continue;
            modified = target.lastModified().toMSecsSinceEpoch();
            timeKnown = true;
        }
        if (!timeKnown) {
            m_job.AddWarningToLog(T(QStringLiteral("The file does not exist:")) + QLatin1Char(' ') + file);
            continue;
        }
        BackupFile(file, entry.name, AppsDataLayout::FileTimeText(modified));
        if (Cancelling())
            return;
    }
    if (!reader.error().isEmpty()) {
        m_job.AddErrorToLog(reader.error() + QStringLiteral(": ") + folder);
        KeepPrevious(QString());
    }
}

void AppsBackupRun::BackupFile(const QString &source, const QString &relative, const QString &timeText)
{
    if (m_lists.newFileSet.contains(relative))
        return;
    m_lists.newFiles.append(relative);
    m_lists.newTimes.append(timeText);
    m_lists.newFileSet.insert(relative);
    const auto previous = m_lists.previousIndex.constFind(relative);
    if (previous != m_lists.previousIndex.cend() && m_lists.previousTimes.value(*previous) == timeText)
        return;
    switch (m_job.FileOperation(atCopyFromLocalToRemoteFileThroughTempFolder, source,
                                JoinPath(m_entryFolder, relative), Retries(), true)) {
    case orSuccess:
        m_job.CurrentBackupFilesProcessed.fetch_add(1);
        break;
    case orERROR_LocalAccess:
        // The source could not be read: an earlier copy stays, recorded with
        // its own time so that the next run tries again; a file never
        // copied is not recorded.
        if (previous != m_lists.previousIndex.cend()) {
            m_lists.newTimes.last() = m_lists.previousTimes.value(*previous);
        } else {
            m_lists.newFiles.removeLast();
            m_lists.newTimes.removeLast();
            m_lists.newFileSet.remove(relative);
        }
        break;
    default:
        SetCancelling();
        break;
    }
}

void AppsBackupRun::RemoveVanished()
{
    for (const QString &f : std::as_const(m_lists.previousFiles)) {
        if (Cancelling() || !Proceed())
            return;
        if (m_lists.newFileSet.contains(f))
            continue;
        if (m_job.FileOperation(atRemoveRemoteFile, QString(), JoinPath(m_entryFolder, f), Retries(), true)
            != orSuccess) {
            SetCancelling();
            return;
        }
    }
    for (qsizetype i = m_lists.previousFolders.size() - 1; i >= 0; --i) {
        if (Cancelling() || !Proceed())
            return;
        const QString &f = m_lists.previousFolders.at(i);
        if (m_lists.newFolderSet.contains(f))
            continue;
        if (m_job.FileOperation(atRemoveRemoteEmptyFolder, QString(), JoinPath(m_entryFolder, f), Retries(), true)
            != orSuccess) {
            SetCancelling();
            return;
        }
    }
}

void AppsBackupRun::StoreLists()
{
    const struct {
        const QString &name;
        const QStringList &list;
    } lists[] = {{AppsDataLayout::FilesList, m_lists.newFiles},
                 {AppsDataLayout::TimesList, m_lists.newTimes},
                 {AppsDataLayout::FoldersList, m_lists.newFolders}};
    for (const auto &l : lists) {
        QString error;
        if (!WriteTempStateList(TempFile(l.name), l.list, &error)) {
            m_job.AddErrorToLog(error);
            SetCancelling();
            return;
        }
    }
    if (!m_job.JobOptions.Logging.DontLogCopyingInternalFiles)
        m_job.AddToLog(T(QStringLiteral("Copying the database files.")));
    for (const QString &name : {AppsDataLayout::FilesList, AppsDataLayout::FoldersList, AppsDataLayout::TimesList}) {
        if (m_job.FileOperation(atCopyFromLocalToRemoteFile, TempFile(name), JoinPath(m_entryFolder, name), Retries(),
                                true)
            != orSuccess) {
            SetCancelling();
            break;
        }
    }
    for (const QString &name : {AppsDataLayout::FilesList, AppsDataLayout::FoldersList, AppsDataLayout::TimesList})
        QFile::remove(TempFile(name));
}

QString AppsBackupRun::Summary()
{
    return FilesBackupSummary();
}

void AppsBackupRun::Finish(const QString &finalLine)
{
    FinishBackup(finalLine, m_stamp);
}

void AppsBackupRun::NotConnected()
{
    EndBackupNotConnected(m_connectError, m_stamp);
}

} // namespace

void BackupInThread(TJob_AppsData &job)
{
    AppsBackupRun(job).Execute();
}

bool Backup(TJob_AppsData &job, std::function<void()> finished)
{
    if (IsActiveStatus(job.JobStatus.load()) || JobWorker::IsRunning(job))
        return false;
    job.JobStatus.store(jsRunning);
    job.JobOperation.store(joBackup);
    job.ClearRunLog();
    job.LastJobResult.StartTime = Clock::NowAsDouble();
    job.LastJobResult.EndTime = 0;
    job.LastJobResult.Cancelled = false;
    job.CurrentFileOperationType.store(atNone);
    job.OptionsToJobOptions();
    DetectLauncherFolders();
    AddEvent(FillPercentS(job.TranslateForEvent(QStringLiteral("Starting the \"%s\" backup.")), {job.stJobName}));
    job.NotifyChanged();
    JobWorker::Hooks hooks;
    hooks.body = [&job] { BackupInThread(job); };
    hooks.escapedError = [&job](const QString &message) {
        job.JobStatus.store(jsNone);
        AddEvent(FillPercentS(job.JobTranslate(QStringLiteral("Error occured in job \"%s\": %s")),
                              {job.stJobName, message}));
    };
    hooks.finished = std::move(finished);
    if (!JobWorker::Start(job, std::move(hooks))) {
        job.JobStatus.store(jsNone);
        return false;
    }
    return true;
}
