#include "platform/browser.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
bool StartDetached(QStringList command, const QString &url)
{
    if (command.isEmpty())
        return false;
    bool placed = false;
    for (QString &part : command) {
        if (part.contains(QStringLiteral("%s"))) {
            part.replace(QStringLiteral("%s"), url);
            placed = true;
        }
    }
    if (!placed)
        command << url;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}
} // namespace

bool OpenInBrowser(const QString &url, QString *error)
{
    const QString browsers = qEnvironmentVariable("BROWSER");
    for (const QString &entry : browsers.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (StartDetached(QProcess::splitCommand(entry), url))
            return true;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty() && StartDetached({xdgOpen}, url))
        return true;
    if (error)
        *error = browsers.isEmpty() ? QStringLiteral("No web browser could be started (xdg-open is missing)")
                                    : QStringLiteral("No web browser of BROWSER=%1 could be started").arg(browsers);
    return false;
}
