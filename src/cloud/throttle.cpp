#include "cloud/throttle.h"

#include "cloud/clouderrors.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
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
