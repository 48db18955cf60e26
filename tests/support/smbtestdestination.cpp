#include "support/smbtestdestination.h"

#include "servers/samba_server.h"
#include "storage/uncpath.h"

#include <QDir>

bool SmbTestDestination::SetUp(const QString &scratch, QString *error)
{
    (void)scratch;
    QString why;
    if (!SambaServer::Shared().start(&why)) {
        *error = QStringLiteral("the Samba server does not start: ") + why;
        return false;
    }
    static int counter = 0;
    m_folder = QStringLiteral("t%1").arg(++counter);
    if (!QDir().mkpath(FilesFolder())) {
        *error = QStringLiteral("cannot make the folder on the share ") + FilesFolder();
        return false;
    }
    return true;
}

void SmbTestDestination::Apply(TDestinationSettings &settings, const QString &subfolder) const
{
    settings.DestinationType = dtNetwork;
    settings.Network.UNCPath = subfolder.isEmpty() ? StoragePath() : StoragePath() + QLatin1Char('/') + subfolder;
    settings.Network.Username = SambaServer::Shared().user();
    settings.Network.Password = SambaServer::Shared().password();
}

QString SmbTestDestination::ApplyUnreachable(TDestinationSettings &settings) const
{
    Apply(settings, QString());
    settings.Network.Password = QStringLiteral("wrong");
    return QString();
}

QString SmbTestDestination::FilesFolder() const
{
    return SambaServer::Shared().shareDir() + QLatin1Char('/') + m_folder;
}

QString SmbTestDestination::StoragePath() const
{
    return SambaServer::Shared().uncPath() + QLatin1Char('/') + m_folder;
}

QString SmbTestDestination::StoredName(const QString &name) const
{
    return ShareName(name);
}

bool SmbTestDestination::StopServer()
{
    SambaServer::Shared().stop();
    return true;
}

bool SmbTestDestination::StartServer(QString *error)
{
    return SambaServer::Shared().start(error);
}
