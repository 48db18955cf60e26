#include "support/localtestdestination.h"

#include <QDir>

bool LocalTestDestination::SetUp(const QString &scratch, QString *error)
{
    m_scratch = scratch;
    m_folder = scratch + QStringLiteral("/dest");
    if (!QDir(m_folder).removeRecursively() || !QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the destination folder ") + m_folder;
        return false;
    }
    return true;
}

void LocalTestDestination::Apply(TDestinationSettings &settings, const QString &subfolder) const
{
    settings.DestinationType = dtLocalOrExternalDrive;
    settings.LocalOrExternalDrive.Disk = subfolder.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + subfolder;
    settings.LocalOrExternalDrive.Subfolder = QStringLiteral("/");
}

QString LocalTestDestination::ApplyUnreachable(TDestinationSettings &settings) const
{
    const QString missing = m_scratch + QStringLiteral("/no-such-drive");
    settings.DestinationType = dtLocalOrExternalDrive;
    settings.LocalOrExternalDrive.Disk = missing;
    return QStringLiteral("The directory does not exist: ") + missing;
}
