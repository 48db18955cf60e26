#pragma once
// Network destination paths. A user writes a share as \\server\share\dir,
// //server/share/dir or smb://server[:port]/share/dir; inside the program a
// network path has one canonical form, smb://server[:port]/share/dir/...,
// with '/' separators and names as they stand (no URL escapes). Callers join
// further names to it with '/', like local paths; the SMB file system turns
// it into a libsmbclient URL (escaping the names) for every call.
#include <QString>
#include <QStringList>

struct UncPath {
    QString server;
    int port = 0; // 0: the default SMB port
    QString share;
    QStringList folders; // the path below the share, one name each

    // smb://server[:port]/share[/folder/...]
    QString Canonical() const;
    // The share itself, in canonical form.
    QString ShareRoot() const;
    // The libsmbclient URL: the folder names as the share stores them
    // (ShareName), percent-escaped so that '%', '?', '#' and non-ASCII
    // characters reach the server unchanged.
    QByteArray Url() const;
    // The URL of the server alone (smb://server[:port]/).
    QByteArray ServerUrl() const;
};

// A name as a share stores it. A share holds names the way Windows does:
// UTF-16, without the characters that Windows refuses in names. Each such
// character of a name travels as a character of the Unicode private use
// area, in the manner of the mapping that macOS and Samba's catia and fruit
// modules use: the controls U+0001..U+001F as U+F001..U+F01F, and
// " * : < > ? \ | as U+F020..U+F027. A byte of a name that is not UTF-8
// (U+DC80..U+DCFF in the program's strings, see filenamecodec.h) travels as
// U+F080..U+F0FF (U+F000 + the byte). Every other character, and so every
// ordinary name, is sent as it is. A backup and its restore use the same
// mapping, so each name comes back as it was.
QString ShareName(QStringView name);
// The reverse, for a name the share lists.
QString NameFromShare(QStringView shareName);

// True when `text` (after trimming) starts like a network path.
bool LooksLikeUncPath(const QString &text);

// The credentials written into an smb:// address, as in
// smb://[domain;]user[:password]@server/share/dir: `address` becomes the
// address without them, `user` the user name ("domain\user" with a domain)
// and `password` the password, both percent-decoded (a "/" in them must be
// written %2F). False, with the three left alone, when the address holds
// none. They are the share's user name and password, never a part of the
// path: the path is what is shown and logged.
bool SplitUncCredentials(const QString &text, QString &address, QString &user, QString &password);
// `text` without the credentials an smb:// address may hold.
QString UncPathWithoutCredentials(const QString &text);

// Parses any of the three forms. Empty names between separators are
// dropped; "." and ".." are refused, as are an empty server or share.
// Returns false with a short reason in `error`.
bool ParseUncPath(const QString &text, UncPath &out, QString *error = nullptr);
