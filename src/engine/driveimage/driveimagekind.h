#pragma once
// The drive-image kind: its engine (the image tool's runs, versions,
// restore into a folder and removal) and the scheduler's rules for it. An
// image backup runs alone. The program is never relaunched with root's
// rights for it: only the tool is started through pkexec when needed.
#include "engine/common/jobkindengine.h"
#include "engine/common/jobkindregistry.h"

JobKindEntry DriveImageKind();

class DriveImageEngine : public JobKindEngine {
public:
    bool Backup(TJob &job, std::function<void()> finished) override;
    bool BeginRestore(TJob &job) override;
    RestorePointList ReadRestorePoints(TJob &job) override;
    void AbandonRestore(TJob &job) override;
    void CancelRestore(TJob &job) override;
    bool StartRestore(TJob &job, const RestorePointList &points, int index, const QString &outputPath,
                      const QString &password, std::function<void()> finished) override;
    bool Remove(TJob &job) override;
    bool NeedsElevationForBackup(const TJob &) const override { return false; }
    // The tool cannot be held in the middle of an image.
    bool CanPause(const TJob &) const override { return false; }
};
