#pragma once
// The desktop's settings database (dconf) through its command-line client,
// the way application-data jobs reach the settings that applications keep
// outside their folders. A settings folder is named by a dconf path that
// begins and ends with "/" (e.g. "/org/gnome/gedit/").
//
// The client talks to the settings service over the user's session bus for
// every change; reading goes to the database files directly. Every call
// waits for the client to end (at most kTimeoutMs).
#include <QString>

namespace Dconf {

// What a call of the client came to.
struct Result {
    bool ok = false;
    // The client could not be started or did not end in time: no dconf here.
    bool unreachable = false;
    QString output; // standard output
    QString error;  // the client's complaint, or why it could not run
};

inline constexpr int kTimeoutMs = 30000;

// The client program: $QV_DCONF when set (tests), else "dconf" on PATH.
QString Program();

// True when the client can be started at all.
bool Available();

// The entries directly inside a folder ("name" for keys, "name/" for
// folders). A folder without entries does not exist for dconf.
Result List(const QString &dir);
// True when the folder holds at least one key or folder.
bool DirExists(const QString &dir);
// A key's value as GVariant text ("'text'", "5", "['a', 'b']"); empty
// output when the key is not set.
Result Read(const QString &key);
// The folder with everything below it as keyfile text.
Result Dump(const QString &dir);
// Removes everything below the folder.
Result Reset(const QString &dir);
// Writes keyfile text (as Dump gives it) into the folder.
Result Load(const QString &dir, const QByteArray &keyfile);

// The text of a GVariant string literal ('...' or "..." with backslash
// escapes); empty when `variant` is no string.
QString StringOfVariant(const QString &variant);

// A valid folder path: begins and ends with "/", no empty component.
bool IsValidDir(const QString &dir);

} // namespace Dconf
