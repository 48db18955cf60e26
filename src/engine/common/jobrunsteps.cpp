#include "engine/common/jobrunsteps.h"

#include "base/appstate.h"
#include "base/bytesize.h"
#include "base/datetime.h"
#include "base/events.h"
#include "base/runlog.h"
#include "engine/common/jobworker.h"
#include "engine/common/runoutcome.h"
#include "engine/common/runreport.h"
#include "jobs/jobtext.h"
#include "options/options.h"

#include <algorithm>

void JobRunSteps::SetCancelling()
{
    m_runJob.JobStatus.store(jsCancelling);
    m_runJob.NotifyChanged();
}

bool JobRunSteps::Proceed()
{
    return JobWorker::WaitWhilePaused(m_runJob);
}

int JobRunSteps::Retries() const
{
    return std::max(0, m_runJob.JobOptions.Processing.IfDestinationNotAvailable_Retry_Times);
}

void JobRunSteps::FinishBackup(const QString &finalLine, const QDateTime &stamp)
{
    TJob &job = m_runJob;
    if (!finalLine.isEmpty())
        job.AddRawLineToLog(finalLine);
    job.AddToLog(T(QStringLiteral("Removing the temporary files.")));
    job.DeleteTempFiles();
    job.DisconnectFromStorage();
    job.SaveRunLog(TJob::RunStamp(stamp));
    job.LastJobResult.EndTime = Clock::NowAsDouble();
    if (!AppState::ApplicationClosing)
        job.SaveLocalJobFile(job.LocalJobFilePath());
    SendRunReportIfWanted(job, finalLine, job.LastJobResult.Cancelled);
    job.JobStatus.store(jsNone);
}

void JobRunSteps::EndBackupNotConnected(const QString &connectError, const QDateTime &stamp)
{
    TJob &job = m_runJob;
    job.AddToLog(T(QStringLiteral("Backup is cancelled.")));
    job.AddEventtoBackupHistory(T(QStringLiteral("Backup is cancelled.")) + QLatin1Char(' ') + connectError, false);
    AddEvent(FillPercentS(T(QStringLiteral("\"%s\" backup is cancelled:")), {job.stJobName}) + QLatin1Char(' ')
             + connectError);
    job.SaveRunLog(TJob::RunStamp(stamp));
    job.LastJobResult.Cancelled = true;
    job.LastJobResult.EndTime = Clock::NowAsDouble();
    if (!AppState::ApplicationClosing)
        job.SaveLocalJobFile(job.LocalJobFilePath());
    SendConnectionFailureReport(job, TimedLine(T(QStringLiteral("ERROR:")) + QLatin1Char(' ') + connectError));
    job.JobStatus.store(jsNone);
}

QString JobRunSteps::FilesBackupSummary()
{
    TJob &job = m_runJob;
    if (Cancelling()) {
        job.AddEventtoBackupHistory(T(QStringLiteral("Backup is cancelled.")), false);
        AddEvent(FillPercentS(T(QStringLiteral("\"%s\" backup is cancelled.")), {job.stJobName}));
        job.LastJobResult.Cancelled = true;
        return TimedLine(T(QStringLiteral("Backup is cancelled.")));
    }
    const qint64 files = job.CurrentBackupFilesProcessed.load();
    const QString sizeText = files >= 1 ? QLatin1Char(' ') + T(QStringLiteral("Total size of the files:")) + QLatin1Char(' ')
                                              + FormatByteSize(job.CurrentBackupSize.load())
                                        : QString();
    const RunOutcomeTexts outcome =
        ByRunOutcome(job,
                     {QStringLiteral("Backup job \"%s\" is finished with errors. Files copied: %s."),
                      QStringLiteral("Backup job is finished with errors.")},
                     {QStringLiteral("Backup job \"%s\" is finished with warnings. Files copied: %s."),
                      QStringLiteral("Backup job is finished with warnings.")},
                     {QStringLiteral("Backup job \"%s\" is finished. Files copied: %s."),
                      QStringLiteral("Backup job is finished.")});
    const QString message = FillPercentS(T(outcome.pattern) + sizeText, {job.stJobName, QString::number(files)});
    AddEvent(message);
    job.AddEventtoBackupHistory(T(outcome.history), false);
    return TimedLine(message);
}
