#include "jobs/ftpdestination.h"

#include "options/options.h"

QString FtpSubfolderError(const QString &subfolder)
{
    if (subfolder.contains(QLatin1Char('\\')))
        return Translate(QStringLiteral("The path cannot contain the \\ character."));
    return QString();
}

void SetFtpDestination(TDestinationSettings &destination, qint32 accountId, const QString &subfolder)
{
    destination.DestinationType = dtFTP;
    if (accountId < 0) {
        destination.FTP.AccountID = -1;
        destination.FTP.Subfolder = QStringLiteral("/");
        return;
    }
    destination.FTP.AccountID = accountId;
    destination.FTP.Subfolder = subfolder.isEmpty() ? QStringLiteral("/") : subfolder;
}
