#include "engine/driveimage/driveimagerestore.h"

#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "base/runlog.h"
#include "engine/common/jobrunsteps.h"
#include "engine/common/jobworker.h"
#include "engine/common/runoutcome.h"
#include "engine/driveimage/driveimagerun.h"
#include "engine/driveimage/imagetoolcall.h"
#include "engine/driveimage/imagetoolprocess.h"
#include "engine/driveimage/tooloutput.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"

#include <QDir>
#include <QFileInfo>

QList<RestorePoint> ParseVersionList(const QStringList &lines)
{
    const QString timeKey = QStringLiteral("Backup time: ");
    const QString idKey = QStringLiteral("Version identifier: ");
    QList<RestorePoint> points;
    QString time;
    for (const QString &line : lines) {
        if (line.startsWith(timeKey))
            time = line.mid(timeKey.size()).trimmed();
        else if (line.startsWith(idKey)) {
            RestorePoint p;
            p.folderName = line.mid(idKey.size()).trimmed();
            p.displayName = time.isEmpty() ? p.folderName : time;
            if (!p.folderName.isEmpty())
                points << p;
            time.clear();
        }
    }
    return points;
}

bool BeginDriveImageRestore(TJob_DriveImage &job)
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

void AbandonDriveImageRestore(TJob_DriveImage &job)
{
    job.JobStatus.store(jsNone);
    job.NotifyChanged();
}

void CancelDriveImageRestore(TJob_DriveImage &job)
{
    job.JobStatus.store(jsNone);
    job.AddToLog(job.JobTranslate(QStringLiteral("Restore is cancelled.")));
    AddEvent(FillPercentS(job.TranslateForEvent(QStringLiteral("\"%s\" restore is cancelled.")), {job.stJobName}));
    job.AddEventtoBackupHistory(job.JobTranslate(QStringLiteral("Restore is cancelled.")), false);
    job.LastJobResult.Cancelled = true;
    job.LastJobResult.EndTime = Clock::NowAsDouble();
    if (!AppState::ApplicationClosing)
        job.SaveLocalJobFile(job.LocalJobFilePath());
    job.NotifyChanged();
}

RestorePointList ReadDriveImageVersions(TJob_DriveImage &job, const ImageToolCommand &tool)
{
    const auto T = [&job](const QString &text) { return job.JobTranslate(text); };
    RestorePointList out;
    job.LastJobResult.Cancelled = false;
    job.ClearRunLog();
    auto fail = [&](const QString &error) {
        job.DisconnectFromStorage();
        job.JobStatus.store(jsNone);
        job.NotifyChanged();
        out.error = error;
        return out;
    };
    const ConnectResult connected = job.ConnectToStorage();
    if (!connected.ok())
        return fail(T(QStringLiteral("Unable to connect to the backup storage.")) + QStringLiteral("\r\n") + connected.reason);
    job.AddToLog(T(QStringLiteral("Reading the list of restore points.")));
    if (!tool.ok())
        return fail(ImageToolStartError(job, tool));
    QStringList lines;
    ToolLineHandler errors(job);
    const ImageToolRun run = RunImageTool(tool, VersionsCall(job, connected.jobFolderPath), [&](const QString &line) {
        lines << line;
        if (line.contains(QLatin1String("ERROR")) || line.contains(ToolText::AccessDenied))
            errors.Handle(line);
    });
    if (!run.started)
        return fail(run.startError);
    if (errors.Errors() > 0 || !run.exitedNormally || run.exitCode != 0) {
        const QStringList log = job.RunLogSnapshot();
        return fail(log.isEmpty() ? QStringLiteral("wbadmin: exit code %1").arg(run.exitCode) : log.last());
    }
    job.DisconnectFromStorage();
    out.ok = true;
    out.points = ParseVersionList(lines);
    return out;
}

namespace {

class DriveImageRestoreRun : private JobRunSteps {
public:
    DriveImageRestoreRun(TJob_DriveImage &job, const ImageToolCommand &tool, const QString &versionId,
                         const QString &output)
        : JobRunSteps(job), m_job(job), m_tool(tool), m_versionId(versionId), m_output(output)
    {
    }

    void Execute()
    {
        const QDateTime stamp = Clock::Now();
        const QString starting =
            FillPercentS(T(QStringLiteral("Starting the \"%s\" restore to directory:")), {m_job.stJobName})
            + QLatin1Char(' ') + m_output;
        m_job.AddToLog(starting);
        AddEvent(starting);
        m_job.AddEventtoBackupHistory(T(QStringLiteral("Starting the restore to directory:")) + QLatin1Char(' ') + m_output,
                                      false);
        TJobStatus status = m_job.JobStatus.load();
        while (status != jsCancelling && !m_job.JobStatus.compare_exchange_weak(status, jsRunning)) {
        }
        m_job.JobOperation.store(joRestore);
        m_job.NotifyChanged();
        m_job.EnsureLogFolder();

        const ConnectResult connected = m_job.ConnectToStorage();
        if (!connected.ok()) {
            AddEvent(connected.errorLine);
            SetCancelling();
        } else if (!QFileInfo(m_output).isDir() && !QDir().mkpath(m_output)) {
            m_job.AddErrorToLog(T(QStringLiteral("The directory does not exist:")) + QLatin1Char(' ') + m_output);
            SetCancelling();
        } else if (!m_tool.ok()) {
            m_job.AddErrorToLog(ImageToolStartError(m_job, m_tool));
            SetCancelling();
        } else {
            ToolLineHandler handler(m_job);
            const ImageToolRun run = RunImageTool(
                m_tool, RecoveryCall(m_job, connected.jobFolderPath, m_versionId, m_output),
                [&handler](const QString &line) { handler.Handle(line); }, [this] { return Cancelling(); });
            if (!run.started) {
                m_job.AddErrorToLog(run.startError);
                SetCancelling();
            } else if (!run.cancelled && handler.Errors() == 0 && (!run.exitedNormally || run.exitCode != 0)) {
                m_job.AddErrorToLog(QStringLiteral("wbadmin: exit code %1").arg(run.exitedNormally ? run.exitCode : -1));
            }
        }

        if (Cancelling()) {
            m_job.AddToLog(T(QStringLiteral("Restore is cancelled.")));
            m_job.AddEventtoBackupHistory(T(QStringLiteral("Restore is cancelled.")), false);
            AddEvent(FillPercentS(T(QStringLiteral("\"%s\" restore is cancelled.")), {m_job.stJobName}));
            m_job.LastJobResult.Cancelled = true;
        } else {
            const RunOutcomeTexts outcome = ByRunOutcome(
                m_job,
                {QStringLiteral("Restore job \"%s\" is finished with errors."),
                 QStringLiteral("Restore job is finished with errors.")},
                {QStringLiteral("Restore job \"%s\" is finished with warnings."),
                 QStringLiteral("Restore job is finished with warnings.")},
                {QStringLiteral("Restore job \"%s\" is finished."), QStringLiteral("Restore job is finished.")});
            const QString message = FillPercentS(T(outcome.pattern), {m_job.stJobName});
            m_job.AddToLog(message);
            AddEvent(message);
            m_job.AddEventtoBackupHistory(T(outcome.history), false);
        }
        m_job.DisconnectFromStorage();
        m_job.SaveRunLog(TJob::RunStamp(stamp));
        m_job.LastJobResult.EndTime = Clock::NowAsDouble();
        if (!AppState::ApplicationClosing)
            m_job.SaveLocalJobFile(m_job.LocalJobFilePath());
        m_job.CurrentFileOperationProgress.store(0);
        m_job.SetCurrentFileOperationPath(QString());
        m_job.JobStatus.store(jsNone);
    }

private:
    TJob_DriveImage &m_job;
    ImageToolCommand m_tool;
    QString m_versionId;
    QString m_output;
};

} // namespace

void RestoreInThread(TJob_DriveImage &job, const ImageToolCommand &tool, const QString &versionId,
                     const QString &outputPath)
{
    DriveImageRestoreRun(job, tool, versionId, outputPath).Execute();
}

bool StartDriveImageRestore(TJob_DriveImage &job, const RestorePointList &points, int index, const QString &outputPath,
                            std::function<void()> finished)
{
    if (JobWorker::IsRunning(job) || index < 0 || index >= points.points.size())
        return false;
    job.AddToLog(job.JobTranslate(QStringLiteral("Chosen restore point:")) + QLatin1Char(' ')
                 + points.points.at(index).displayName);
    const QString versionId = points.points.at(index).folderName;
    JobWorker::Hooks hooks;
    hooks.body = [&job, versionId, outputPath] { RestoreInThread(job, LocateImageTool(), versionId, outputPath); };
    hooks.escapedError = [&job](const QString &message) {
        job.JobStatus.store(jsNone);
        AddEvent(FillPercentS(job.JobTranslate(QStringLiteral("Error occured: %s")), {message}));
    };
    hooks.finished = std::move(finished);
    return JobWorker::Start(job, std::move(hooks));
}
