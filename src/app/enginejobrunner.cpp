// The job runner of this build: each job runs on its kind's engine from the
// registry; a kind without an engine is refused with a clear event instead
// of pretending to run.
#include "app/jobrunner.h"

#include "app/jobrunlock.h"
#include "base/events.h"
#include "engine/common/jobkindengine.h"
#include "engine/common/jobkindregistry.h"

namespace {
class EngineJobRunner : public JobRunner {
public:
    BackupStart StartBackup(TJob &job) override
    {
        const std::shared_ptr<JobKindEngine> engine = JobKinds::EngineOf(job);
        if (!engine) {
            RefuseJobKind(job, JobKindUnavailableText(job));
            return BackupStart::KindUnavailable;
        }
        // Another process (a second instance, quorvane-cli) may run the
        // same job: then this start is refused, not run beside it.
        QString refusal;
        const JobLock lock = LockJob(job, &refusal);
        if (!lock.IsHeld()) {
            RefuseLockedJob(job, refusal);
            return lock.status() == JobLock::Status::HeldByAnotherProcess ? BackupStart::Locked
                                                                          : BackupStart::LockFailed;
        }
        // The worker keeps the lock until its end. Refused while the
        // previous worker of the job has not ended: the job stays waiting
        // and the next tick tries again.
        return engine->Backup(job, [lock] {}) ? BackupStart::Started : BackupStart::NotYet;
    }

    bool RemoveBackups(TJob &job) override
    {
        if (const std::shared_ptr<JobKindEngine> engine = JobKinds::EngineOf(job))
            return engine->Remove(job);
        AddEvent(JobKindUnavailableText(job) + QStringLiteral(" (") + job.stJobName + QLatin1Char(')'));
        return false;
    }

    bool IsRunInProgress(const TJob &job) override { return JobKinds::IsRunInProgress(job); }
};
} // namespace

std::unique_ptr<JobRunner> CreateEngineJobRunner()
{
    return std::make_unique<EngineJobRunner>();
}
