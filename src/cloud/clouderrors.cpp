#include "cloud/clouderrors.h"

namespace {
QString StatusMessage(const QString &statusLine, const QByteArray &body)
{
    // The body says what went wrong in the service's words (Dropbox's
    // error_summary, a JSON error object). It never holds our tokens: the
    // only replies with tokens are successful ones.
    QString detail = QString::fromUtf8(body.left(300)).simplified();
    return detail.isEmpty() ? QStringLiteral("HTTP ") + statusLine
                            : QStringLiteral("HTTP ") + statusLine + QStringLiteral(": ") + detail;
}
} // namespace

CloudHttpStatusError::CloudHttpStatusError(int status, const QString &statusLine, const QByteArray &body)
    : CloudHttpStatusError(status, statusLine, body, StatusMessage(statusLine, body))
{
}

CloudHttpStatusError::CloudHttpStatusError(int status, const QString &statusLine, const QByteArray &body,
                                           const QString &message)
    : QvError(message), m_status(status), m_statusLine(statusLine), m_body(body)
{
}

CloudThrottleError::CloudThrottleError(int status, const QString &statusLine, const QByteArray &body, int waitSeconds)
    : CloudHttpStatusError(status, statusLine, body,
                           QStringLiteral("The service is busy (HTTP %1) and asks to wait %2 seconds")
                               .arg(statusLine)
                               .arg(waitSeconds)),
      m_waitSeconds(waitSeconds)
{
}

CloudCancelledError::CloudCancelledError() : QvError(QStringLiteral("Cancelled")) {}
