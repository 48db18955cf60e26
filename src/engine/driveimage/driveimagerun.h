#pragma once
// One backup run of a drive-image job: the image tool makes a new version
// of the job's drives in the job's folder at the destination, the run
// follows its console, and after a run without errors it has the tool
// delete the versions beyond the number to keep.
#include "platform/imagetool.h"

#include <functional>

class TJob_DriveImage;

// Starts the run on a worker thread of its own and returns at once. Refused
// (false, nothing changed) while the job has an active run or its previous
// worker has not ended. `finished` runs on the worker as its last action.
bool BackupDriveImage(TJob_DriveImage &job, std::function<void()> finished = {});

// The run itself, on the calling thread, with the tool started through
// `tool` (LocateImageTool() for a real run).
void BackupInThread(TJob_DriveImage &job, const ImageToolCommand &tool);

// The text of a tool that could not be started: the admin text when only
// the elevation helper is missing.
class TJob;
QString ImageToolStartError(TJob &job, const ImageToolCommand &tool);
