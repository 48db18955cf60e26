#pragma once
// The HTTPS requests of the update check: the version file, the change list
// and the installer. Every request goes to an https:// address only (a
// redirection to plain HTTP is refused too), verifies the server as every
// connection of the program does (net/tlstrust.h), goes through the options'
// proxy and sends the user agent below. Errors are values: Ok false and a
// text for the user (libcurl's, the HTTP status, or ours); nothing throws.
#include "net/proxy.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QCryptographicHash;
class QIODevice;

struct UpdateHttpSettings {
    ProxySetting Proxy;
    // Time to set up the connection (name lookup, TCP, TLS, proxy).
    int ConnectTimeoutMs = 5000;
    // A transfer that receives nothing for this long fails.
    int ReadTimeoutMs = 10000;
    // Redirections followed, where a request follows them at all.
    int MaxRedirects = 10;

    static QByteArray UserAgent() { return QByteArrayLiteral("Mozilla/4.0 (compatible; MyApp)"); }
};

struct UpdateHttpResult {
    bool Ok = false;
    QString Error;
};

// Progress of a download: bytes received and the announced length (0 when
// the reply has no length, as a chunked reply has none). Runs on the
// transferring thread; returning false stops the transfer.
using UpdateHttpProgress = std::function<bool(qint64 received, qint64 total)>;

struct UpdateHttpRequest {
    QString Url;
    UpdateHttpSettings Settings;
    bool FollowRedirects = false;
    // The whole request ends at this moment at the latest (none: no limit).
    std::optional<std::chrono::steady_clock::time_point> Deadline;
    // A body longer than this fails (0: no limit).
    qint64 MaxBytes = 0;
};

// GETs `request.Url` and writes the body of a 200 reply into `out`, adding
// it to `hash` when given. Anything but 200 fails with the status.
UpdateHttpResult UpdateHttpGet(const UpdateHttpRequest &request, QIODevice &out, QCryptographicHash *hash = nullptr,
                               const UpdateHttpProgress &progress = {});

// The same into memory.
UpdateHttpResult UpdateHttpGet(const UpdateHttpRequest &request, QByteArray *body);
