#pragma once
// The files-and-folders engine: backup runs, restores and the removal of a
// job's backups. The rest of the program reaches it through the job kind
// registry (engine/common/jobkindregistry.h); the files-and-folders windows
// and the tests also call its steps directly.
#include "engine/common/jobkindengine.h"
#include "engine/common/jobkindregistry.h"
#include "engine/common/jobworker.h"
#include "engine/common/runreport.h"
#include "engine/files/backuprun.h"
#include "engine/files/removebackups.h"
#include "engine/files/restorepoints.h"
#include "engine/files/restorerun.h"

// The kind's entry for the registry: the engine below, no other rules.
JobKindEntry FilesAndFoldersKind();

class FilesAndFoldersEngine : public JobKindEngine {
public:
    bool Backup(TJob &job, std::function<void()> finished) override;
    bool BeginRestore(TJob &job) override;
    RestorePointList ReadRestorePoints(TJob &job) override;
    void AbandonRestore(TJob &job) override;
    void CancelRestore(TJob &job) override;
    bool StartRestore(TJob &job, const RestorePointList &points, int index, const QString &outputPath,
                      const QString &password, std::function<void()> finished) override;
    bool Remove(TJob &job) override;
    // Files and folders are read with the user's own rights.
    bool NeedsElevationForBackup(const TJob &) const override { return false; }
    bool CanPause(const TJob &job) const override;
};
