#include "notify/emailmessage.h"

#include <QDateTime>
#include <QRegularExpression>

QStringList SplitRecipients(const QString &field)
{
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString &part : field.split(separators)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

bool IsUsableAddress(const QString &address)
{
    if (address.isEmpty() || address.count(QLatin1Char('@')) != 1 || address.startsWith(QLatin1Char('@'))
        || address.endsWith(QLatin1Char('@')))
        return false;
    for (const QChar c : address) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7F || c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

QByteArray EncodeHeaderText(const QString &text)
{
    bool plain = text.size() <= 60 && !text.contains(QStringLiteral("=?"));
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (plain)
        return text.toLatin1();
    // "=?UTF-8?B?" + base64 + "?=": 42 bytes of UTF-8 become 56 characters,
    // 68 with the frame, which leaves room for "Subject: " on the first
    // line. A character is never split between two words.
    constexpr int kChunkBytes = 42;
    QList<QByteArray> words;
    QByteArray chunk;
    for (const uint codePoint : text.toUcs4()) {
        const char32_t cp = codePoint < 0x20 || codePoint == 0x7F ? U' ' : char32_t(codePoint);
        const QByteArray bytes = QString::fromUcs4(&cp, 1).toUtf8();
        if (chunk.size() + bytes.size() > kChunkBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &w : std::as_const(words)) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray MessageDateNow()
{
    return QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
}
