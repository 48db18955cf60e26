#pragma once
// JSON as the cloud services exchange it, through QJsonDocument.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace CloudJson {

// The compact UTF-8 text of `object`.
QByteArray Write(const QJsonObject &object);

// The compact text with every character outside printable ASCII (and DEL)
// written as a \u escape, so that it can travel in an HTTP header such as
// "Dropbox-API-Arg".
QByteArray WriteAscii(const QJsonObject &object);

// The reply `body` as an object. Raises QvError naming `what` when it is
// not a JSON object: a reply of the wrong shape is an error, never an empty
// result.
QJsonObject ReadObject(const QByteArray &body, const QString &what);

// A 64-bit size from a JSON number or a decimal text; 0 when unreadable.
qint64 ReadInt64(const QJsonValue &value);

} // namespace CloudJson
