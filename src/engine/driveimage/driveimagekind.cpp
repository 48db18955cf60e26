#include "engine/driveimage/driveimagekind.h"

JobKindEntry DriveImageKind()
{
    JobKindEntry entry;
    entry.UnavailableText = QStringLiteral("Drive image jobs cannot run in this build.");
    // The image tool reads whole file systems: nothing else may run beside it.
    entry.RunsAlone = true;
    entry.NeedsElevationForBackup = true;
    entry.ScheduledNeedsElevation = true;
    return entry;
}
