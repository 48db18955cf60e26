#pragma once
// How the drive-image tool `wbadmin` is started. The program itself never
// runs as root: when this process lacks root's rights, only the tool is
// started through pkexec, which asks the user.
#include <QString>
#include <QStringList>

struct ImageToolCommand {
    enum class Failure { None, ToolMissing, NoElevation };
    Failure failure = Failure::None;
    QString program;         // what to start
    QStringList leading;     // arguments before the tool's own (the tool's path under pkexec)
    QString toolPath;        // the tool itself
    bool elevated = false;   // started through pkexec
    QString missingWhat;     // for a failure: what was not found

    bool ok() const { return failure == Failure::None; }
};

// The tool beside the executable first, then on PATH; pkexec in front of
// it unless this process runs as root.
ImageToolCommand LocateImageTool();
// True when this process has root's rights.
bool RunsWithAdministratorRights();
