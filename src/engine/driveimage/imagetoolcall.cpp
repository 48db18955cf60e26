#include "engine/driveimage/imagetoolcall.h"

#include "jobs/jobkinds.h"

namespace {
// The target and, for a share with a user name, the credentials: the
// password goes to standard input ("-password:-").
void addTarget(ImageToolCall &call, const TJob_DriveImage &job, const QString &target, const char *optionName)
{
    call.arguments << QStringLiteral("-%1:%2").arg(QLatin1String(optionName), target);
    const TDestinationSettings &d = job.DestinationSettings;
    if (d.DestinationType == dtNetwork && !d.Network.Username.isEmpty()) {
        call.arguments << QStringLiteral("-user:") + d.Network.Username << QStringLiteral("-password:-");
        call.standardInput = d.Network.Password.toUtf8() + '\n';
    }
}
} // namespace

QString DrivePart(const QString &entry)
{
    QString d = entry.trimmed();
    if (d.endsWith(QLatin1String("/*")))
        d.chop(2);
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d.isEmpty() ? QStringLiteral("/") : d;
}

QString IncludeList(const QStringList &sourceDrives)
{
    QStringList parts;
    for (const QString &entry : sourceDrives)
        parts << DrivePart(entry);
    return parts.join(QLatin1Char(','));
}

ImageToolCall BackupCall(const TJob_DriveImage &job, const QString &target)
{
    ImageToolCall call;
    call.arguments << QStringLiteral("start") << QStringLiteral("backup");
    addTarget(call, job, target, "backupTarget");
    call.arguments << QStringLiteral("-include:") + IncludeList(job.SourceDrivesList) << QStringLiteral("-allCritical")
                   << QStringLiteral("-quiet");
    return call;
}

ImageToolCall KeepVersionsCall(const TJob_DriveImage &job, const QString &target, const QString &keep)
{
    ImageToolCall call;
    call.arguments << QStringLiteral("delete") << QStringLiteral("backup");
    addTarget(call, job, target, "backupTarget");
    call.arguments << QStringLiteral("-keepversions:") + keep << QStringLiteral("-quiet");
    return call;
}

ImageToolCall VersionsCall(const TJob_DriveImage &job, const QString &target)
{
    ImageToolCall call;
    call.arguments << QStringLiteral("get") << QStringLiteral("versions");
    addTarget(call, job, target, "backupTarget");
    return call;
}

ImageToolCall RecoveryCall(const TJob_DriveImage &job, const QString &target, const QString &versionId,
                           const QString &folder)
{
    ImageToolCall call;
    call.arguments << QStringLiteral("start") << QStringLiteral("recovery") << QStringLiteral("-version:") + versionId;
    addTarget(call, job, target, "backupTarget");
    call.arguments << QStringLiteral("-recoveryTarget:") + folder << QStringLiteral("-quiet");
    return call;
}

ImageToolCall StopCall()
{
    ImageToolCall call;
    call.arguments << QStringLiteral("stop") << QStringLiteral("job") << QStringLiteral("-quiet");
    return call;
}
