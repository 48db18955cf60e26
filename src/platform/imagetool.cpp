#include "platform/imagetool.h"

#include "platform/folders.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

bool RunsWithAdministratorRights()
{
    return ::geteuid() == 0;
}

ImageToolCommand LocateImageTool()
{
    ImageToolCommand c;
    const QString beside = Folders::ExecutableFolder() + QStringLiteral("/wbadmin");
    const QFileInfo info(beside);
    c.toolPath = info.isFile() && info.isExecutable() ? beside : QStandardPaths::findExecutable(QStringLiteral("wbadmin"));
    if (c.toolPath.isEmpty()) {
        c.failure = ImageToolCommand::Failure::ToolMissing;
        c.missingWhat = QStringLiteral("wbadmin");
        return c;
    }
    if (RunsWithAdministratorRights()) {
        c.program = c.toolPath;
        return c;
    }
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        c.failure = ImageToolCommand::Failure::NoElevation;
        c.missingWhat = QStringLiteral("pkexec");
        return c;
    }
    c.program = pkexec;
    c.leading = {c.toolPath};
    c.elevated = true;
    return c;
}
