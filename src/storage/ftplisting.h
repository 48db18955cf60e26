#pragma once
// The folder listings of FTP servers, parsed: MLSD lines (RFC 3659 facts),
// and LIST lines in the two styles servers use, the Unix "ls -l" style and
// the MS-DOS style of Windows servers. Pure functions of the bytes the
// server sent, so that every odd line can be tested without a server.
//
// Names are kept as the server's bytes too (`rawName`): a name that is not
// valid UTF-8 can still be deleted or renamed with exactly those bytes.
// A line that cannot be read is never dropped silently: it is returned in
// FtpListing::unreadable, because a caller that looks for an entry must
// not take "not understood" for "not there".
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct FtpEntry {
    enum Type { File, Folder, Link, Other };

    QString name;        // decoded from UTF-8 (invalid bytes replaced)
    QByteArray rawName;  // the name exactly as the server sent it
    Type type = File;
    qint64 size = -1;    // -1 when the server gave none
    QDateTime modified;  // invalid when the server gave none; see below
    QString linkTarget;  // for a Unix LIST link ("name -> target"), else empty

    bool isFolder() const { return type == Folder; }
};

struct FtpListing {
    QList<FtpEntry> entries;        // without "." and ".."
    QList<QByteArray> unreadable;   // lines that were neither an entry nor noise
};

namespace FtpListingParser {

// One MLSD line ("type=file;size=12;modify=20240131120000; name"). Times are
// UTC as RFC 3659 says. Nothing for the current and parent folder entries
// (type=cdir, type=pdir) and for a line without the "facts name" shape.
std::optional<FtpEntry> ParseMlsdLine(const QByteArray &line);

// One LIST line, Unix or MS-DOS style. Times are the server's local time
// read as UTC (the server does not say its zone); a Unix date without a
// year is taken in the year that puts it no later than `today` + 1 day.
// Nothing for a line of neither shape.
std::optional<FtpEntry> ParseListLine(const QByteArray &line, const QDate &today);

// A whole listing (lines ended by CRLF or LF). Empty lines and the "total N"
// line of Unix servers are noise; "." and ".." are left out.
FtpListing ParseListing(const QByteArray &data, bool mlsd, const QDate &today = QDate::currentDate());

} // namespace FtpListingParser
