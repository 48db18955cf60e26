#include "engine/appsdata/appsdatakind.h"

#include "engine/appsdata/appsdataengine.h"

JobKindEntry AppsDataKind()
{
    JobKindEntry entry;
    entry.Engine = std::make_shared<AppsDataEngine>();
    // Settings are read and written with the user's own rights: nothing to
    // relaunch for a scheduled job either.
    entry.NeedsElevationForBackup = false;
    entry.ScheduledNeedsElevation = false;
    return entry;
}
