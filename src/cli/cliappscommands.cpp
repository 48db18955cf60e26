// The "apps" command: the application catalogue that application-data jobs
// choose from, and which of its applications this computer has.
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clioutput.h"
#include "engine/appsdata/appcatalogue.h"

int RunAppsCommand(const QStringList &args)
{
    ParseCommandArgs(QStringLiteral("apps"), args, {}, {}, 0);
    if (!LoadAppCatalogue()) {
        CliOut::Err(QStringLiteral("The application catalogue could not be read: ") + AppCatalogueFolder());
        return ExitCode::Failed;
    }
    for (const TAppData &app : AppCatalogue())
        CliOut::Out(QStringLiteral("%1\t%2\t%3")
                        .arg(app.Category, app.AppName,
                             IsAppPresent(app) ? QStringLiteral("present") : QStringLiteral("not present")));
    return ExitCode::Ok;
}
