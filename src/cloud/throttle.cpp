#include "cloud/throttle.h"

#include "cloud/clouderrors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

std::optional<qint64> FromHeader(const QByteArray &header, const QDateTime &now)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok)
        return seconds;
    // An HTTP date: "Mon, 01 Jan 2024 12:01:30 GMT".
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    when.setTimeSpec(Qt::UTC);
    if (when.isValid())
        return now.secsTo(when);
    return std::nullopt;
}

std::optional<qint64> FromBody(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    // {"error_summary": "too_many_requests/..", "error": {"reason": {...}, "retry_after": 300}}
    const QJsonObject root = doc.object();
    for (const QJsonObject &o : {root, root.value(QLatin1String("error")).toObject()}) {
        const QJsonValue v = o.value(QLatin1String("retry_after"));
        if (v.isDouble())
            return qint64(v.toDouble());
    }
    return std::nullopt;
}

} // namespace

std::optional<int> ThrottleWaitSeconds(int status, const QByteArray &retryAfterHeader, const QByteArray &body,
                                       const QDateTime &now)
{
    if (status != 429 && status != 503)
        return std::nullopt;
    std::optional<qint64> wait = FromHeader(retryAfterHeader, now);
    if (!wait && status == 429)
        wait = FromBody(body);
    if (!wait) {
        if (status == 503)
            return std::nullopt;
        wait = 1;
    }
    return int(qBound(qint64(1), *wait, qint64(CloudThrottleError::kMaxWaitSeconds)));
}
