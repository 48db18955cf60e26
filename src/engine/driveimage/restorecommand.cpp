#include "engine/driveimage/restorecommand.h"

#include "base/paths.h"
#include "engine/driveimage/imagetoolcall.h"
#include "jobs/jobkinds.h"

namespace {
// A text in single quotes for the shell.
QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The job's folder as a path of the live system.
QString jobFolder(const TJob_DriveImage &job, QString *mountNote)
{
    const TDestinationSettings &d = job.DestinationSettings;
    if (d.DestinationType == dtNetwork) {
        // \\server\share\dir, //server/share/dir or smb://server/share/dir:
        // the share is mounted at /mnt/share, the rest lies below it.
        QString unc = d.Network.UNCPath.trimmed();
        unc.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (unc.startsWith(QLatin1String("smb://")))
            unc = unc.mid(4);
        const QStringList parts = unc.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        *mountNote = QStringLiteral("# mount //%1/%2 at /mnt/share first (mount -t cifs)\n")
                         .arg(parts.value(0).section(QLatin1Char(':'), 0, 0), parts.value(1));
        QString below = QStringLiteral("/mnt/share");
        for (qsizetype i = 2; i < parts.size(); ++i)
            below += QLatin1Char('/') + parts[i];
        return below + QLatin1Char('/') + job.stJobName;
    }
    return JoinPath(JoinPath(d.LocalOrExternalDrive.Disk, d.LocalOrExternalDrive.Subfolder), job.stJobName);
}
} // namespace

QString RestoreCommandText(const TJob_DriveImage &job, const QString &host)
{
    QString note;
    const QString versions = jobFolder(job, &note) + QStringLiteral("/QuorvaneImages/") + host + QLatin1Char('/');
    QString text = note;
    // The newest complete version: ids sort by time; unfinished ones end in ".partial".
    const QString newest = QStringLiteral("\"$(ls -d %1*[0-9]/ | tail -n 1)").arg(quoted(versions));
    for (qsizetype i = 0; i < job.SourceDrivesList.size(); ++i) {
        const QString drive = DrivePart(job.SourceDrivesList[i]);
        text += QStringLiteral("# %1: restore into the drive mounted at /mnt\n").arg(drive);
        text += QStringLiteral("bsdtar -xpf %1volume-%2.tar.zst\" -C /mnt\n").arg(newest).arg(i + 1);
    }
    return text;
}
