// quorvane-cli: the scriptable front end of Quorvane.
#include "app/compositionroot.h"
#include "cli/clicommands.h"
#include "app/compositionroot.h"
#include "platform/allocator.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    ConfigureAllocator();
    RegisterBuiltInParts();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    RegisterBuiltInParts();
    return RunCli(app.arguments().mid(1));
}
