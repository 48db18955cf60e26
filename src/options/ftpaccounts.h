#pragma once
// The rules of the FTP accounts of the options, kept in one place for the
// account windows and quorvane-cli: how an account is checked before it is
// stored, how IDs are given out (options.h AddFTPAccount: never reused, not
// even after the newest account was removed), and what a removal selects.
#include "options/options.h"

#include <QString>
#include <optional>

// The port field's text as a port number (1 to 65535, digits only, blanks
// around allowed); nothing when it is not one.
std::optional<qint32> ParseFTPPort(const QString &text);

// Why an account cannot be stored, translated for the user, or "" when it
// can: an empty name (blanks do not count) "Please specify FTP Account Name",
// an empty host "Please specify FTP Host", a port out of range "Please
// specify a port number from 1 to 65535". The checks run in that order.
QString FTPAccountError(const TFTPAccount &account);
// The same message for a port field whose text is not a port number.
QString FTPPortError();

// Removes the account at `index` (the accounts after it move up and keep
// their IDs; LastFTPAccountID is not lowered). Returns the index to select
// afterwards: the same index, or the new last one when the last account
// was removed, or -1 when none is left or `index` was out of range.
int RemoveFTPAccount(TOptions &options, int index);
