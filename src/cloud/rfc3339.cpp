#include "cloud/rfc3339.h"

#include <QTimeZone>

namespace Rfc3339 {
namespace {

int Number(const QString &text, qsizetype from, qsizetype length, bool *ok)
{
    bool good = false;
    const int n = text.mid(from, length).toInt(&good);
    if (!good || text.mid(from, length).size() != length)
        *ok = false;
    return n;
}

QDate ReadDate(const QString &d)
{
    if (d.size() < 8)
        return DayZero();
    bool ok = true;
    QDate date;
    if (d.size() > 4 && d.at(4) == QLatin1Char('-'))
        date = QDate(Number(d, 0, 4, &ok), Number(d, 5, 2, &ok), Number(d, 8, 2, &ok));
    else
        date = QDate(Number(d, 0, 4, &ok), Number(d, 4, 2, &ok), Number(d, 6, 2, &ok));
    return ok && date.isValid() ? date : DayZero();
}

QTime ReadTime(const QString &t)
{
    if (t.size() < 6)
        return QTime(0, 0);
    bool ok = true;
    QTime time;
    if (t.size() > 2 && t.at(2) == QLatin1Char(':'))
        time = QTime(Number(t, 0, 2, &ok), Number(t, 3, 2, &ok), Number(t, 6, 2, &ok));
    else
        time = QTime(Number(t, 0, 2, &ok), Number(t, 2, 2, &ok), Number(t, 4, 2, &ok));
    return ok && time.isValid() ? time : QTime(0, 0);
}

} // namespace

QDateTime ReadUtc(const QString &text)
{
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    QDate date = DayZero();
    QTime time(0, 0);
    if (t >= 0) {
        date = ReadDate(text.left(t));
        time = ReadTime(text.mid(t + 1));
    } else if (text.size() == 8 || text.size() == 10) {
        date = ReadDate(text);
    } else {
        time = ReadTime(text);
    }
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ReadLocal(const QString &text)
{
    return ReadUtc(text).toLocalTime();
}

QString Write(const QDateTime &dt, bool withMilliseconds)
{
    const QDateTime utc = dt.toUTC();
    QString out = utc.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (utc.time() == QTime(0, 0))
        return out;
    out += QLatin1Char('T') + utc.time().toString(QStringLiteral("HH:mm:ss"));
    if (withMilliseconds)
        out += QLatin1Char('.') + utc.time().toString(QStringLiteral("zzz"));
    return out + QLatin1Char('Z');
}

} // namespace Rfc3339
