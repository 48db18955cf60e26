#pragma once
// The application-data kind: its engine (backup, the in-place restore of
// chosen applications, removal) and its entry for the job kind registry.
#include "engine/common/jobkindengine.h"
#include "engine/common/jobkindregistry.h"
#include "jobs/job.h"

class TJob_AppsData;

JobKindEntry AppsDataKind();

class AppsDataEngine : public JobKindEngine {
public:
    bool Backup(TJob &job, std::function<void()> finished) override;
    bool BeginRestore(TJob &job) override;
    RestorePointList ReadRestorePoints(TJob &job) override;
    void AbandonRestore(TJob &job) override;
    void CancelRestore(TJob &job) override;
    // A point of this kind is no folder: restores go through StartItemsRestore.
    bool StartRestore(TJob &job, const RestorePointList &points, int index, const QString &outputPath,
                      const QString &password, std::function<void()> finished) override;
    bool StartItemsRestore(TJob &job, const QStringList &items, std::function<void()> finished) override;
    bool Remove(TJob &job) override;
    // The settings are the user's own folders and database: no
    // administrator rights on this system.
    bool NeedsElevationForBackup(const TJob &) const override { return false; }
    bool CanPause(const TJob &job) const override { return job.CanPause; }
};

// Deletes the job's backup at its destination (the remote job file, then
// the job's folder). Refused while the job is active.
bool Remove(TJob_AppsData &job);
