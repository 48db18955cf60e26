#include "engine/driveimage/driveimagekind.h"

#include "engine/driveimage/driveimageremove.h"
#include "engine/driveimage/driveimagerestore.h"
#include "engine/driveimage/driveimagerun.h"
#include "jobs/jobkinds.h"

namespace {
TJob_DriveImage &image(TJob &job)
{
    return AsKindJob<TJob_DriveImage>(job);
}
} // namespace

JobKindEntry DriveImageKind()
{
    JobKindEntry entry;
    entry.Engine = std::make_shared<DriveImageEngine>();
    entry.UnavailableText = QStringLiteral("Drive image jobs cannot run in this build.");
    // The image tool reads whole file systems: nothing else may run beside it.
    entry.RunsAlone = true;
    return entry;
}

bool DriveImageEngine::Backup(TJob &job, std::function<void()> finished)
{
    return BackupDriveImage(image(job), std::move(finished));
}

bool DriveImageEngine::BeginRestore(TJob &job)
{
    return BeginDriveImageRestore(image(job));
}

RestorePointList DriveImageEngine::ReadRestorePoints(TJob &job)
{
    return ReadDriveImageVersions(image(job), LocateImageTool());
}

void DriveImageEngine::AbandonRestore(TJob &job)
{
    AbandonDriveImageRestore(image(job));
}

void DriveImageEngine::CancelRestore(TJob &job)
{
    CancelDriveImageRestore(image(job));
}

bool DriveImageEngine::StartRestore(TJob &job, const RestorePointList &points, int index, const QString &outputPath,
                                    const QString &, std::function<void()> finished)
{
    return StartDriveImageRestore(image(job), points, index, outputPath, std::move(finished));
}

bool DriveImageEngine::Remove(TJob &job)
{
    return RemoveDriveImageBackups(image(job), LocateImageTool());
}
