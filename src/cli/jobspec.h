#pragma once
// The job that "quorvane-cli create" makes, read from its options and
// checked the way the job wizard checks its pages.
#include "cli/cliargs.h"
#include "jobs/jobkinds.h"

#include <QString>
#include <QStringList>

// Reads the arguments of "create" into a new job. UsageError for every
// mistake: no name, no source, no destination, a source that does not exist,
// two sources of one name, an option that does not fit the backup type, a
// bad extension list, day list or time. `warnings` receives what the wizard
// only warns about (a destination folder that does not exist yet).
// With --apps the job is an application-data job of those catalogue
// applications (UsageError for a name the catalogue lacks; a warning for
// one not present here).
// With --drive-image the job is a drive-image job (--drives, --to or
// --to-smb, --keep-versions, the schedule).
std::unique_ptr<TJob> JobFromCreateArguments(const QStringList &args, QStringList *warnings);

// The extension list of option `option`, normalised by the rule the wizard
// uses (jobs/jobrules.h); UsageError with the wizard's texts when it is
// empty or holds "*", ".", ",", "\" or "/".
QString NormaliseExtensionList(const QString &option, const QString &text);

// A local destination folder as the wizard stores it: the mount point that
// holds it as the disk, the rest (with a leading "/") as the subfolder.
void SetLocalDestination(TDestinationSettings &destination, const QString &folder);
