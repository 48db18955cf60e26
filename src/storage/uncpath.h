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
    // The libsmbclient URL: names percent-escaped so that '%', '?', '#' and
    // non-ASCII characters reach the server unchanged.
    QByteArray Url() const;
    // The URL of the server alone (smb://server[:port]/).
    QByteArray ServerUrl() const;
};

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
