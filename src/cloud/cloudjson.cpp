#include "cloud/cloudjson.h"

#include "base/errors.h"

#include <QJsonDocument>

namespace CloudJson {

QByteArray Write(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray WriteAscii(const QJsonObject &object)
{
    const QString text = QString::fromUtf8(Write(object));
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out;
}

QJsonObject ReadObject(const QByteArray &body, const QString &what)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw QvError(QStringLiteral("The reply of %1 is not a JSON object: %2")
                          .arg(what, QString::fromUtf8(body.left(200)).simplified()));
    return doc.object();
}

qint64 ReadInt64(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInteger();
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace CloudJson
