#pragma once
// The settings keys of application data, kept in the desktop's settings
// database (dconf). A catalogue names a key as a registry-style path:
// "HKEY_CURRENT_USER\org\gnome\gedit" is the user's dconf folder
// "/org/gnome/gedit/"; "HKEY_LOCAL_MACHINE\..." the same folder as the
// system databases provide it (read and existence only); "HKEY_USERS" and
// any other root name nothing on this system.
//
// A saved key (".rgh" file) is the folder's dump in dconf's keyfile text.
#include <QString>

class TJob;

// The dconf folder of a key path, or "" when the path names none (another
// root, HKEY_USERS, an empty or invalid path). `machine` tells whether it
// is a system key.
QString DconfFolderOfKey(const QString &keyPath, bool *machine = nullptr);

// Whether the key holds anything. Any failure gives false.
bool RegistryKeyExists(const QString &keyPath);
// The text of a string value: the last component of `valuePath` is the
// value's name, the rest its key. "" when missing, not text, or on failure.
QString ReadRegistryPathString(const QString &valuePath);

// Saves the key with everything below it into `filePath`. Failures become
// counted error lines of `job`'s run log: "Unable to save the registry key."
// with " [E1]" when dconf cannot be reached, " [E2]" when the dump fails.
bool SaveRegKey(TJob &job, const QString &keyPath, const QString &filePath);
// Replaces the key's content with the saved file (the key is emptied
// first). A failure adds the reason to `job`'s log, uncounted (the caller
// counts). System keys cannot be written.
bool RestoreRegKey(TJob &job, const QString &keyPath, const QString &filePath);
// Moves the key to `newLeaf` under the same parent: copied there, then
// emptied. A failure adds the reason to `job`'s log, uncounted; the old
// key is emptied only once the copy is complete.
bool RenameRegKey(TJob &job, const QString &keyPath, const QString &newLeaf);
