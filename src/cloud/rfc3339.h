#pragma once
// The date-times the cloud services exchange: RFC 3339 texts in UTC.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace Rfc3339 {

// The day a date-time of "no date" falls on (the stored formats' day 0).
inline QDate DayZero() { return QDate(1899, 12, 30); }

// Reads `text` as UTC. The part before "T" is the date (YYYY-MM-DD, or
// YYYYMMDD when there is no "-" at position 5; shorter than 8 characters,
// or not a valid date, gives day zero); the part after it the time
// (hh:mm:ss, or hhmmss when there is no ":" at position 3; shorter than 6
// characters, or not a valid time, gives midnight). A text without "T" is a
// date when it has 8 or 10 characters and a time otherwise. Fractions of a
// second and the zone designator are ignored.
QDateTime ReadUtc(const QString &text);

// The same, converted to local time (Google Drive and OneDrive keep local
// times).
QDateTime ReadLocal(const QString &text);

// Writes the instant `dt` in UTC: YYYY-MM-DD, and unless the UTC time of
// day is exactly midnight "T" hh:mm:ss, with `withMilliseconds` a dot and
// three digits, and "Z".
QString Write(const QDateTime &dt, bool withMilliseconds);

} // namespace Rfc3339
