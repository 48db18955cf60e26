#include "engine/driveimage/driveimagerun.h"

#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "base/paths.h"
#include "base/runlog.h"
#include "engine/common/jobrunsteps.h"
#include "engine/common/jobworker.h"
#include "engine/common/runreport.h"
#include "engine/driveimage/imagetoolcall.h"
#include "engine/driveimage/imagetoolprocess.h"
#include "engine/driveimage/tooloutput.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSeparatorLine(29, QLatin1Char('-'));

class DriveImageRun : private JobRunSteps {
public:
    DriveImageRun(TJob_DriveImage &job, const ImageToolCommand &tool) : JobRunSteps(job), m_job(job), m_tool(tool) {}
    void Execute();

private:
    void PrepareTempFolder();
    void RunTool();
    void DeleteOldVersions();
    bool UploadJobFile();
    void Finish(const QString &finalLine);
    void NotConnected();

    TJob_DriveImage &m_job;
    ImageToolCommand m_tool;
    QDateTime m_stamp;
    QString m_backupRoot;
    QString m_connectError;
    bool m_toolStarted = false;
};

void DriveImageRun::Execute()
{
    m_stamp = Clock::Now();
    m_job.AddEventtoBackupHistory(T(QStringLiteral("Starting the backup.")), false);
    const ConnectResult connected = m_job.ConnectToStorage();
    if (!connected.ok())
        m_connectError = connected.reason;
    m_backupRoot = connected.jobFolderPath;
    m_job.EnsureLogFolder();
    if (m_backupRoot.isEmpty()) {
        NotConnected();
        return;
    }
    PrepareTempFolder();

    m_job.CurrentBackupSize.store(0);
    m_job.CurrentBackupFilesProcessed.store(0);
    m_job.CurrentFileOperationProgress.store(0);
    m_job.SetCurrentFileOperationPath(QString());
    m_job.AddRawLineToLog(kSeparatorLine);

    if (!Cancelling())
        RunTool();

    QString finalLine;
    if (Cancelling()) {
        finalLine = TimedLine(T(QStringLiteral("Backup is cancelled.")));
        AddEvent(FillPercentS(T(QStringLiteral("\"%s\" backup is cancelled.")), {m_job.stJobName}));
        m_job.AddEventtoBackupHistory(T(QStringLiteral("Backup is cancelled.")), false);
        m_job.LastJobResult.Cancelled = true;
    } else {
        qint32 errors = 0, warnings = 0;
        m_job.RunLogCounts(errors, warnings);
        // Old versions go only after a run that made a good new one.
        if (m_job.AutocleanOldBackups && errors == 0)
            DeleteOldVersions();
        if (!UploadJobFile())
            SetCancelling();
    }
    m_job.CurrentFileOperationProgress.store(0);
    m_job.SetCurrentFileOperationPath(QString());
    Finish(finalLine);
}

void DriveImageRun::PrepareTempFolder()
{
    m_job.DeleteTempFiles();
    const QString temp = m_job.TempFolderPath();
    if (temp.isEmpty() || !(QFileInfo(temp).isDir() || QDir().mkpath(temp))) {
        // The remote job file is written there before it is uploaded.
        m_job.AddErrorToLog(T(QStringLiteral("The directory does not exist:")) + QLatin1Char(' ')
                            + (temp.isEmpty() ? m_job.JobOptions.General.PathForTempFiles : temp));
        SetCancelling();
    }
}

void DriveImageRun::RunTool()
{
    m_job.CurrentFileOperationType.store(atNone);
    if (!m_tool.ok()) {
        m_job.AddErrorToLog(ImageToolStartError(m_job, m_tool));
        SetCancelling();
        return;
    }
    // The tool writes into the job's folder, which a first run makes.
    if (m_job.FileOperation(atCreateRemoteFolder, QString(), m_backupRoot, Retries(), true) != orSuccess) {
        SetCancelling();
        return;
    }
    ToolLineHandler handler(m_job);
    const ImageToolRun run = RunImageTool(
        m_tool, BackupCall(m_job, m_backupRoot), [&handler](const QString &line) { handler.Handle(line); },
        [this] { return Cancelling(); });
    m_toolStarted = run.started;
    if (!run.started) {
        m_job.AddErrorToLog(run.startError);
        SetCancelling();
        return;
    }
    if (run.cancelled)
        return;
    // A tool that failed without saying so (killed, crashed, refused by
    // pkexec) must not look like a good image.
    if (handler.Errors() == 0 && (!run.exitedNormally || run.exitCode != 0)) {
        if (m_tool.elevated && run.exitedNormally && (run.exitCode == 126 || run.exitCode == 127))
            m_job.AddErrorToLog(T(ToolText::AdminRequired));
        else
            m_job.AddErrorToLog(QStringLiteral("wbadmin: exit code %1").arg(run.exitedNormally ? run.exitCode : -1));
    }
}

void DriveImageRun::DeleteOldVersions()
{
    ToolLineHandler handler(m_job);
    const ImageToolRun run = RunImageTool(m_tool, KeepVersionsCall(m_job, m_backupRoot, m_job.NumberOfBackupVersionsToKeep),
                                          [&handler](const QString &line) { handler.Handle(line); });
    if (!run.started)
        m_job.AddErrorToLog(run.startError);
    else if (handler.Errors() == 0 && (!run.exitedNormally || run.exitCode != 0))
        m_job.AddErrorToLog(QStringLiteral("wbadmin: exit code %1").arg(run.exitedNormally ? run.exitCode : -1));
}

bool DriveImageRun::UploadJobFile()
{
    if (!m_job.SaveRemoteJobFile(m_job.TempJobFilePath())) {
        m_job.AddErrorToLog(T(QStringLiteral("Unable to save the settings. Please check the possibility to write to the file:"))
                            + QLatin1Char(' ') + m_job.TempJobFilePath());
        return false;
    }
    return m_job.FileOperation(atCopyFromLocalToRemoteFile, m_job.TempJobFilePath(),
                               m_backupRoot + AppState::JobFileExtension(), Retries(), true)
           == orSuccess;
}

void DriveImageRun::Finish(const QString &finalLine)
{
    FinishBackup(finalLine, m_stamp);
}

void DriveImageRun::NotConnected()
{
    EndBackupNotConnected(m_connectError, m_stamp);
}

} // namespace

QString ImageToolStartError(TJob &job, const ImageToolCommand &tool)
{
    if (tool.failure == ImageToolCommand::Failure::NoElevation)
        return job.JobTranslate(ToolText::AdminRequired);
    return QStringLiteral("%1: No such file or directory").arg(tool.missingWhat);
}

void BackupInThread(TJob_DriveImage &job, const ImageToolCommand &tool)
{
    DriveImageRun(job, tool).Execute();
}

bool BackupDriveImage(TJob_DriveImage &job, std::function<void()> finished)
{
    const TJobStatus status = job.JobStatus.load();
    if (IsActiveStatus(status) || JobWorker::IsRunning(job))
        return false;
    job.JobStatus.store(jsRunning);
    job.JobOperation.store(joBackup);
    job.ClearRunLog();
    job.LastJobResult.StartTime = Clock::NowAsDouble();
    job.LastJobResult.EndTime = 0;
    job.LastJobResult.Cancelled = false;
    job.CurrentFileOperationType.store(atNone);
    job.OptionsToJobOptions();
    AddEvent(FillPercentS(job.TranslateForEvent(QStringLiteral("Starting the \"%s\" backup.")), {job.stJobName}));
    job.NotifyChanged();
    JobWorker::Hooks hooks;
    hooks.body = [&job] { BackupInThread(job, LocateImageTool()); };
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
