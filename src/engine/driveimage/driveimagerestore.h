#pragma once
// Restoring a drive-image job's versions on Linux: the versions are the
// job's restore points (the tool's "get versions"), and a restore extracts
// the chosen version into a folder the user picks ("start recovery"),
// with progress, as a restore run of the job. Restoring a whole system
// drive is done from a live system with bsdtar (RestoreCommandText).
#include "engine/common/restorepointlist.h"
#include "platform/imagetool.h"

#include <QString>
#include <functional>

class TJob_DriveImage;

bool BeginDriveImageRestore(TJob_DriveImage &job);
void AbandonDriveImageRestore(TJob_DriveImage &job);
void CancelDriveImageRestore(TJob_DriveImage &job);
// Connects and lists the versions, oldest first (folderName is the
// version's id, displayName its time).
RestorePointList ReadDriveImageVersions(TJob_DriveImage &job, const ImageToolCommand &tool);
// The worker: extracts version `index` into `outputPath`.
bool StartDriveImageRestore(TJob_DriveImage &job, const RestorePointList &points, int index, const QString &outputPath,
                            std::function<void()> finished = {});
void RestoreInThread(TJob_DriveImage &job, const ImageToolCommand &tool, const QString &versionId,
                     const QString &outputPath);

// The versions the tool lists in its "get versions" output.
QList<RestorePoint> ParseVersionList(const QStringList &lines);
