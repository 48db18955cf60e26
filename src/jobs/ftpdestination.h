#pragma once
// The FTP destination of a files-and-folders job as the wizard and
// "quorvane-cli create --to-ftp" store it: the account's ID and a
// "/"-separated subfolder on its server.
#include "jobs/jobtypes.h"

#include <QString>

// The translated error for a subfolder that cannot be used ("The path
// cannot contain the \ character."), or "" when it can.
QString FtpSubfolderError(const QString &subfolder);

// The FTP settings of a job on the account `accountId` with `subfolder` as
// given ("/" when empty). Without an account (`accountId` below 0) the ID
// is -1 and the subfolder "/".
TFTPSettings FtpDestination(qint32 accountId, const QString &subfolder);
