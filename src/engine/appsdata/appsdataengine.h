#pragma once
// The application-data engine: backup runs, the in-place restore of chosen
// applications and the removal of a job's backup. The rest of the program
// reaches it through the job kind registry (engine/common/jobkindregistry.h).
#include "engine/common/jobkindengine.h"
#include "jobs/job.h"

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
