#include "engine/appsdata/appsdataengine.h"

#include "engine/appsdata/appsbackuprun.h"
#include "engine/appsdata/appsremove.h"
#include "engine/appsdata/appsrestorerun.h"
#include "jobs/jobkinds.h"

namespace {
TJob_AppsData &apps(TJob &job)
{
    return AsKindJob<TJob_AppsData>(job);
}
} // namespace

bool AppsDataEngine::Backup(TJob &job, std::function<void()> finished)
{
    return ::Backup(apps(job), std::move(finished));
}

bool AppsDataEngine::BeginRestore(TJob &job)
{
    return ::BeginRestore(apps(job));
}

RestorePointList AppsDataEngine::ReadRestorePoints(TJob &job)
{
    return ::ReadRestorePoints(apps(job));
}

void AppsDataEngine::AbandonRestore(TJob &job)
{
    job.DeleteTempFiles();
    ::AbandonRestore(apps(job));
}

void AppsDataEngine::CancelRestore(TJob &job)
{
    ::CancelRestore(apps(job));
}

bool AppsDataEngine::StartRestore(TJob &, const RestorePointList &, int, const QString &, const QString &,
                                  std::function<void()>)
{
    return false;
}

bool AppsDataEngine::StartItemsRestore(TJob &job, const QStringList &items, std::function<void()> finished)
{
    return ::StartRestore(apps(job), items, std::move(finished));
}

bool AppsDataEngine::Remove(TJob &job)
{
    return ::Remove(apps(job));
}
