#include "cloud/httplog.h"

#include <QDateTime>
#include <QRegularExpression>

void HttpLog::SetFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    m_file.close();
    if (fileName.trimmed().isEmpty())
        return;
    m_file.setFileName(fileName);
    // The log may show file names and account data: the user's alone.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void HttpLog::Sent(const QByteArray &data, bool binary)
{
    write("Sent ", data, binary);
}

void HttpLog::Received(const QByteArray &data, bool binary)
{
    write("Recv ", data, binary);
}

void HttpLog::write(const char *direction, const QByteArray &data, bool binary)
{
    if (!m_file.isOpen())
        return;
    QByteArray line = direction + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
                      + ": ";
    if (binary && data.size() >= kBinaryThreshold)
        line += "(" + QByteArray::number(data.size()) + " bytes of binary data)\n";
    else
        line += Redact(data) + (data.endsWith('\n') ? "" : "\n");
    m_file.write(line);
    m_file.flush();
}

QByteArray HttpLog::Redact(const QByteArray &text)
{
    static const QString names =
        QStringLiteral("access_token|refresh_token|id_token|client_secret|code_verifier|code|password|assertion");
    // Header values: the whole credential after the header name.
    static const QRegularExpression header(QStringLiteral("(?im)^((?:proxy-)?authorization:[ \\t]*)[^\\r\\n]*"));
    // JSON members: "name": "value".
    static const QRegularExpression json(QStringLiteral("(\"(?:%1)\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*(\")").arg(names));
    // Form fields and query parameters: name=value up to the next & or blank.
    static const QRegularExpression form(QStringLiteral("((?:^|[?&\\s])(?:%1)=)[^&\\s]*").arg(names));
    QString s = QString::fromUtf8(text);
    s.replace(header, QStringLiteral("\\1***"));
    s.replace(json, QStringLiteral("\\1***\\2"));
    s.replace(form, QStringLiteral("\\1***"));
    return s.toUtf8();
}
