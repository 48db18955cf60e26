#pragma once
// Whether a newer version of the program exists: the version file and the
// change list of the program's web site, read at start-up.
//
// The version file "/download/version.html" is UTF-8 text:
//   line 1  "A/B": A the newest version number, B the lowest one that may
//           still run (numbers are major x 10 + minor: 3.6 is 36)
//   line 2  the installer's file name in "/download/"
//   line 3  the SHA-256 of the installer, 64 hexadecimal digits
// Further lines are ignored. A file that does not have this form, a failed
// request and an unreadable body all mean "nothing to show": the check never
// stops the program from starting, and an installer is never fetched without
// the digest it must match.
#include "app/updatehttp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct TOptions;

// The web site: https://www.quorvane.org, or the base address in the
// environment variable QV_UPDATE_SITE (scheme, host, port and optionally a
// path, no trailing slash needed).
QString UpdateSiteUrl();
// The folder of the downloads on the site, opened in the browser when a
// download fails.
QString UpdateDownloadPageUrl();

// The running program's version number (major x 10 + minor).
int RunningVersionNumber(int major, int minor);
// A version number as the user reads it: a point before its last digit
// (36 -> "3.6", 310 -> "31.0").
QString DisplayedVersion(int versionNumber);

struct VersionFile {
    int Newest = 0; // A
    int Lowest = 0; // B
    QString InstallerFileName;
    QByteArray InstallerSha256; // 32 bytes
};

// Reads the version file; nullopt with `error` when it does not have the
// form above (also: not UTF-8, numbers that are not plain decimal digits or
// too large, B above A, an installer name that is not a plain file name).
std::optional<VersionFile> ParseVersionFile(const QByteArray &body, QString *error = nullptr);
// The change list without its empty lines; nullopt when it is not UTF-8.
std::optional<QStringList> ParseChangeList(const QByteArray &body);

struct NewVersionInfo {
    VersionFile Version;
    QStringList Changes;
    // The running version is below B: the program must not go on.
    bool MustUpdate = false;
};

// The window's text for `info`, translated: the "out of date" or the "new
// version" sentence, a blank line, "What's new:" and the change list.
QString NewVersionMessage(const NewVersionInfo &info);

// Fetches the version file, then the change list, and compares. A value when
// the window has something to show (a newer or a required version); nullopt
// when the program is current and on any failure, whose text goes to
// `error` for a log. Both requests follow up to MaxRedirects redirections,
// and together end by `deadline`. Blocking; safe on any thread.
std::optional<NewVersionInfo> NewAppVersionExists(int runningVersion, const UpdateHttpSettings &settings,
                                                  std::optional<std::chrono::steady_clock::time_point> deadline,
                                                  QString *error = nullptr);

// The request settings of the update for `options`: their proxy. False with
// `error` when the proxy's port is not a number.
bool UpdateSettingsFromOptions(const TOptions &options, UpdateHttpSettings *settings, QString *error);

// The switch "Check for updates at start-up" (on until the user turns it
// off). Kept with the window settings, not in the options file, whose
// format stays as it is.
bool CheckForUpdatesAtStartup();
void SetCheckForUpdatesAtStartup(bool on);
