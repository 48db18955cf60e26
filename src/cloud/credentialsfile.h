#pragma once
// "mcs.dt", the file of the client ids and secrets the user registered with
// the cloud services: read from the data folder first (where
// "quorvane-cli cloud credentials" writes it), then beside the executable
// (where a packager may ship one).
#include "base/cloudcredentials.h"

#include <QString>

namespace CloudCredentialsFile {

QString FileName();                // "mcs.dt"
QString DataFolderPath();          // in the data folder
QString ShippedPath();             // beside the executable

enum class LoadStatus { Ok, Missing, OpenFailed, Malformed };

// Reads the first file that exists into `out` (strings read before a
// failure stay set); `path` is set to the file read.
LoadStatus Load(TCloudCredentials &out, QString *path = nullptr);

// Loads as above into the process-wide credentials and reports a failure
// as the event "Error loading %s. Code: 2" (not openable) or "Code: 1"
// (malformed), with the file's name for %s.
void LoadIntoProcess();

// Writes `credentials` to the data folder's file (atomically, mode 0600).
bool Save(const TCloudCredentials &credentials, QString *error);

} // namespace CloudCredentialsFile
