#include "engine/common/jobrunsteps.h"

#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "base/runlog.h"
#include "engine/common/jobworker.h"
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
