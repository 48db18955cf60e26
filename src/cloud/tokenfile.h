#pragma once
// The refresh-token files in the data folder, one per service ("rt_d.dt",
// "rt_g.dt", "rt_o.dt"): a scrambled file whose plain content is one
// string, a 32-bit little-endian count of UTF-16 code units and the code
// units (count 0: no token). Bytes after the string are ignored. All jobs of
// a service and the cloud tools share the one file.
#include "cloud/cloudservice.h"

#include <QString>

namespace RefreshTokenFile {

QString Path(CloudService service);

// The stored token; empty when there is no file. A file that cannot be
// opened or read is reported as the event "Error loading %s. Code: 2" or
// "Code: 1" with its path, and gives no token.
QString Read(CloudService service);

// Writes `token` (empty too) atomically, mode 0600. False with `error`.
bool Write(CloudService service, const QString &token, QString *error);

// Deletes the file ("Reset Access"); true also when there was none.
bool Remove(CloudService service, QString *error);

} // namespace RefreshTokenFile
