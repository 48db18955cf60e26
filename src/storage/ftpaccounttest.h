#pragma once
// The connection test of an FTP account ("Test" in the account editor,
// "quorvane-cli ftp-account test"): connect and log in with the account's
// values and the options' proxy exactly as a job's connection does, then
// disconnect. Nothing is saved and nothing stays connected.
#include "options/options.h"

#include <QString>

struct FtpAccountTestResult {
    bool Ok = false;
    QString Error; // why it failed, for the user (never the password)
};

// Blocks until the server answered or the connection time-outs passed;
// callers with a window run it on a worker thread.
FtpAccountTestResult TestFtpAccount(const TFTPAccount &account, const TProxyOptions &proxy);
