#include "engine/appsdata/appregistry.h"

#include "base/runlog.h"
#include "jobs/job.h"
#include "platform/dconf.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString kUser = QStringLiteral("HKEY_CURRENT_USER");
const QString kMachine = QStringLiteral("HKEY_LOCAL_MACHINE");

// "\a\b" -> "/a/b/"; "" when a component is empty or holds a slash.
QString folderOfRemainder(const QString &remainder)
{
    if (!remainder.startsWith(QLatin1Char('\\')))
        return QString();
    const QStringList parts = remainder.mid(1).split(QLatin1Char('\\'));
    QString folder = QStringLiteral("/");
    for (const QString &part : parts) {
        if (part.isEmpty() || part.contains(QLatin1Char('/')))
            return QString();
        folder += part + QLatin1Char('/');
    }
    return Dconf::IsValidDir(folder) ? folder : QString();
}

void logReason(TJob &job, const QString &reason)
{
    job.AddToLog(RemoveLineBreaks(reason));
}
} // namespace

QString DconfFolderOfKey(const QString &keyPath, bool *machine)
{
    bool isMachine = false;
    QString remainder;
    if (keyPath.startsWith(kUser)) {
        remainder = keyPath.mid(kUser.size());
    } else if (keyPath.startsWith(kMachine)) {
        remainder = keyPath.mid(kMachine.size());
        isMachine = true;
    } else {
        return QString();
    }
    if (machine)
        *machine = isMachine;
    return folderOfRemainder(remainder);
}

bool RegistryKeyExists(const QString &keyPath)
{
    const QString folder = DconfFolderOfKey(keyPath);
    return !folder.isEmpty() && Dconf::DirExists(folder);
}

QString ReadRegistryPathString(const QString &valuePath)
{
    const qsizetype cut = valuePath.lastIndexOf(QLatin1Char('\\'));
    if (cut <= 0)
        return QString();
    const QString folder = DconfFolderOfKey(valuePath.left(cut));
    const QString name = valuePath.mid(cut + 1);
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const Dconf::Result r = Dconf::Read(folder + name);
    return r.ok ? Dconf::StringOfVariant(r.output) : QString();
}

bool SaveRegKey(TJob &job, const QString &keyPath, const QString &filePath)
{
    const QString message = job.JobTranslate(QStringLiteral("Unable to save the registry key."));
    if (!Dconf::Available()) {
        job.AddErrorToLog(message + QStringLiteral(" [E1]"));
        return false;
    }
    const QString folder = DconfFolderOfKey(keyPath);
    if (folder.isEmpty()) {
        job.AddErrorToLog(QStringLiteral("SaveRegKey1 ") + keyPath);
        return false;
    }
    const Dconf::Result dump = Dconf::Dump(folder);
    if (dump.unreachable) {
        job.AddErrorToLog(message + QStringLiteral(" [E1]"));
        return false;
    }
    if (!dump.ok) {
        job.AddErrorToLog(message + QStringLiteral(" [E2]"));
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(dump.output.toUtf8()) < 0 || !file.commit()) {
        job.AddErrorToLog(message + QStringLiteral(" [E2]"));
        return false;
    }
    return true;
}

bool RestoreRegKey(TJob &job, const QString &keyPath, const QString &filePath)
{
    if (!Dconf::Available())
        return false;
    bool machine = false;
    const QString folder = DconfFolderOfKey(keyPath, &machine);
    if (folder.isEmpty() || machine) {
        logReason(job, QStringLiteral("RestoreRegKey ") + filePath);
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logReason(job, file.errorString() + QStringLiteral(": ") + filePath);
        return false;
    }
    const QByteArray content = file.readAll();
    const Dconf::Result reset = Dconf::Reset(folder);
    if (!reset.ok) {
        logReason(job, reset.error);
        return false;
    }
    const Dconf::Result load = Dconf::Load(folder, content);
    if (!load.ok) {
        logReason(job, load.error);
        return false;
    }
    return true;
}

bool RenameRegKey(TJob &job, const QString &keyPath, const QString &newLeaf)
{
    bool machine = false;
    const QString folder = DconfFolderOfKey(keyPath, &machine);
    if (folder.isEmpty() || machine || newLeaf.isEmpty() || newLeaf.contains(QLatin1Char('/'))) {
        logReason(job, QStringLiteral("RegKeyRename1 ") + keyPath);
        return false;
    }
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2) + 1);
    const QString target = parent + newLeaf + QLatin1Char('/');
    const Dconf::Result dump = Dconf::Dump(folder);
    if (!dump.ok) {
        logReason(job, dump.error);
        return false;
    }
    const Dconf::Result load = Dconf::Load(target, dump.output.toUtf8());
    if (!load.ok) {
        logReason(job, load.error);
        return false;
    }
    const Dconf::Result reset = Dconf::Reset(folder);
    if (!reset.ok) {
        logReason(job, reset.error);
        return false;
    }
    return true;
}
