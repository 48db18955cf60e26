#include "jobs/ftpdestination.h"

#include "options/options.h"

QString FtpSubfolderError(const QString &subfolder)
{
    if (subfolder.contains(QLatin1Char('\\')))
        return Translate(QStringLiteral("The path cannot contain the \\ character."));
    return QString();
}

TFTPSettings FtpDestination(qint32 accountId, const QString &subfolder)
{
    TFTPSettings ftp;
    if (accountId < 0)
        return ftp; // -1 and "/"
    ftp.AccountID = accountId;
    ftp.Subfolder = subfolder.isEmpty() ? QStringLiteral("/") : subfolder;
    return ftp;
}
