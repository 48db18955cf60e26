#include "storage/ftplisting.h"

#include <QRegularExpression>

namespace FtpListingParser {
namespace {

void SetName(FtpEntry &e, const QByteArray &raw)
{
    e.rawName = raw;
    e.name = QString::fromUtf8(raw);
}

QDateTime Utc(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// "20240131120000" or "20240131120000.123" (RFC 3659 time-val).
QDateTime ParseTimeVal(const QByteArray &value)
{
    if (value.size() < 14)
        return {};
    const QString s = QString::fromLatin1(value);
    const QDate date(s.mid(0, 4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    int ms = 0;
    if (s.size() > 15 && s.at(14) == QLatin1Char('.'))
        ms = s.mid(15, 3).leftJustified(3, QLatin1Char('0')).toInt();
    return Utc(date, QTime(s.mid(8, 2).toInt(), s.mid(10, 2).toInt(), s.mid(12, 2).toInt(), ms));
}

int MonthNumber(const QString &name)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString m = name.left(3).toLower();
    for (int i = 0; i < 12; ++i) {
        if (m == QLatin1String(months[i]))
            return i + 1;
    }
    return 0;
}

// The lines are matched as Latin-1, which maps every byte to one character:
// offsets in the match are offsets in the bytes, so names stay byte-exact.
std::optional<FtpEntry> ParseUnixLine(const QByteArray &line, const QDate &today)
{
    static const QRegularExpression re(QStringLiteral(
        "^([-dlbcps])[-rwxsStTlL]{9}[.+@]?\\s+(?:\\d+\\s+)?(?:\\S+\\s+){1,2}?(\\d+)\\s+"
        "([^\\s\\d]\\S*)\\s+(\\d{1,2})\\s+(\\d{1,2}:\\d{2}|\\d{4})\\s(.+)$"));
    const QString text = QString::fromLatin1(line);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    FtpEntry e;
    const QChar kind = m.captured(1).at(0);
    e.type = kind == QLatin1Char('-') ? FtpEntry::File
           : kind == QLatin1Char('d') ? FtpEntry::Folder
           : kind == QLatin1Char('l') ? FtpEntry::Link
                                      : FtpEntry::Other;
    e.size = m.captured(2).toLongLong();
    QByteArray name = line.mid(m.capturedStart(6));
    if (e.type == FtpEntry::Link) {
        const int arrow = name.indexOf(" -> ");
        if (arrow > 0) {
            e.linkTarget = QString::fromUtf8(name.mid(arrow + 4));
            name.truncate(arrow);
        }
    }
    if (name.isEmpty())
        return std::nullopt;
    SetName(e, name);

    const int month = MonthNumber(m.captured(3));
    const int day = m.captured(4).toInt();
    const QString yearOrTime = m.captured(5);
    if (month > 0) {
        if (yearOrTime.contains(QLatin1Char(':'))) {
            // No year: the most recent such date that is not in the future
            // (a day of grace for the server's time zone).
            int year = today.year();
            QDate date(year, month, day);
            if (date.isValid() && date > today.addDays(1))
                date = QDate(year - 1, month, day);
            const QStringList hm = yearOrTime.split(QLatin1Char(':'));
            e.modified = Utc(date, QTime(hm.value(0).toInt(), hm.value(1).toInt()));
        } else {
            e.modified = Utc(QDate(yearOrTime.toInt(), month, day), QTime(0, 0));
        }
    }
    return e;
}

// "01-31-24  10:30AM       <DIR>          Folder" and
// "01-31-24  10:30PM                 1234 file.txt" (also 4-digit years and
// 24-hour times).
std::optional<FtpEntry> ParseDosLine(const QByteArray &line)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)(\\s.*)$"));
    const QString text = QString::fromLatin1(line);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    FtpEntry e;
    qsizetype start = m.capturedStart(8);
    if (m.captured(7) == QLatin1String("<DIR>")) {
        e.type = FtpEntry::Folder;
        // Windows servers put ten blanks after "<DIR>"; a blank beyond
        // those belongs to the name.
        int blanks = 0;
        while (start + blanks < line.size() && line.at(start + blanks) == ' ')
            ++blanks;
        start += blanks >= 10 ? 10 : blanks;
    } else {
        e.type = FtpEntry::File;
        e.size = m.captured(7).toLongLong();
        start += 1; // the size is right-aligned and followed by one blank
    }
    const QByteArray name = line.mid(start);
    if (name.isEmpty())
        return std::nullopt;
    SetName(e, name);

    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toLower();
    if (ampm == QLatin1String("pm") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("am") && hour == 12)
        hour = 0;
    e.modified = Utc(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()), QTime(hour, m.captured(5).toInt()));
    return e;
}

} // namespace

std::optional<FtpEntry> ParseMlsdLine(const QByteArray &line)
{
    const int space = line.indexOf(' ');
    if (space <= 0 || space + 1 >= line.size())
        return std::nullopt;
    const QByteArray facts = line.left(space);
    FtpEntry e;
    bool typed = false;
    for (const QByteArray &fact : facts.split(';')) {
        const int eq = fact.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            const QByteArray v = value.toLower();
            typed = true;
            if (v == "cdir" || v == "pdir")
                return std::nullopt;
            if (v == "file")
                e.type = FtpEntry::File;
            else if (v == "dir")
                e.type = FtpEntry::Folder;
            else if (v.startsWith("os.unix=symlink") || v.startsWith("os.unix=slink")) {
                e.type = FtpEntry::Link;
                const int colon = value.indexOf(':');
                if (colon > 0)
                    e.linkTarget = QString::fromUtf8(value.mid(colon + 1));
            } else
                e.type = FtpEntry::Other;
        } else if (key == "size" || key == "sizd") {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            if (ok)
                e.size = size;
        } else if (key == "modify") {
            e.modified = ParseTimeVal(value);
        }
    }
    if (!typed)
        return std::nullopt;
    SetName(e, line.mid(space + 1));
    return e;
}

std::optional<FtpEntry> ParseListLine(const QByteArray &line, const QDate &today)
{
    if (line.isEmpty())
        return std::nullopt;
    if (line.at(0) >= '0' && line.at(0) <= '9')
        return ParseDosLine(line);
    return ParseUnixLine(line, today);
}

FtpListing ParseListing(const QByteArray &data, bool mlsd, const QDate &today)
{
    static const QRegularExpression total(QStringLiteral("^total\\s+\\d+$"), QRegularExpression::CaseInsensitiveOption);
    FtpListing listing;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!mlsd && total.match(QString::fromLatin1(line.trimmed())).hasMatch())
            continue;
        const std::optional<FtpEntry> e = mlsd ? ParseMlsdLine(line) : ParseListLine(line, today);
        if (!e) {
            // MLSD's own entries for the folder and its parent are noise.
            if (mlsd && line.toLower().contains("type=cdir"))
                continue;
            if (mlsd && line.toLower().contains("type=pdir"))
                continue;
            listing.unreadable.append(line);
            continue;
        }
        if (e->rawName == "." || e->rawName == "..")
            continue;
        listing.entries.append(*e);
    }
    return listing;
}

} // namespace FtpListingParser
