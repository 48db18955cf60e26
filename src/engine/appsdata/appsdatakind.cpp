#include "engine/appsdata/appsdatakind.h"

JobKindEntry AppsDataKind()
{
    JobKindEntry entry;
    entry.UnavailableText = QStringLiteral("Application data jobs cannot run in this build.");
    // Application data is read from the user's own folders and the
    // program's own settings file: no administrator rights for the run
    // itself. A scheduled job still makes an idle windowed program relaunch
    // itself elevated, as for drive images.
    entry.NeedsElevationForBackup = false;
    entry.ScheduledNeedsElevation = true;
    return entry;
}
