#include "engine/common/jobkindregistry.h"

#include "engine/common/jobkindengine.h"
#include "engine/common/jobworker.h"
#include "jobs/job.h"
#include "options/options.h"

#include <map>
#include <mutex>

JobKindEngine::~JobKindEngine() = default;

bool JobKindEngine::StartItemsRestore(TJob &, const QStringList &, std::function<void()>)
{
    return false;
}

bool JobKindEngine::IsRunInProgress(const TJob &job) const
{
    return JobWorker::IsRunning(job);
}

namespace {
std::mutex g_mutex;
std::map<TJobKind, JobKindEntry> &Entries()
{
    static std::map<TJobKind, JobKindEntry> entries;
    return entries;
}
} // namespace

namespace JobKinds {

void Register(TJobKind kind, JobKindEntry entry)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    Entries()[kind] = std::move(entry);
}

JobKindEntry Find(TJobKind kind)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Entries().find(kind);
    return it == Entries().end() ? JobKindEntry() : it->second;
}

std::shared_ptr<JobKindEngine> EngineOf(const TJob &job)
{
    return Find(job.Kind()).Engine;
}

QString UnavailableText(const TJob &job)
{
    const JobKindEntry entry = Find(job.Kind());
    return Translate(entry.UnavailableText.isEmpty() ? QStringLiteral("This kind of job cannot run in this build.")
                                                     : entry.UnavailableText);
}

bool NeedsElevationForBackup(const TJob &job)
{
    const JobKindEntry entry = Find(job.Kind());
    return entry.Engine ? entry.Engine->NeedsElevationForBackup(job) : entry.NeedsElevationForBackup;
}

bool RunsAlone(const TJob &job)
{
    return Find(job.Kind()).RunsAlone;
}

bool ScheduledNeedsElevation(const TJob &job)
{
    return Find(job.Kind()).ScheduledNeedsElevation;
}

bool CanPause(const TJob &job)
{
    const std::shared_ptr<JobKindEngine> engine = EngineOf(job);
    return engine ? engine->CanPause(job) : job.CanPause;
}

bool IsRunInProgress(const TJob &job)
{
    const std::shared_ptr<JobKindEngine> engine = EngineOf(job);
    return engine ? engine->IsRunInProgress(job) : JobWorker::IsRunning(job);
}

} // namespace JobKinds
