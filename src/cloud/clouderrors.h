#pragma once
// The errors of the cloud layer. Every operation of a cloud client raises
// on failure (there are no error codes): these classes, or a plain QvError
// for connection failures, conflicts and the clients' own checks. The
// storage connector catches them at the boundary of a file operation.
//
//   QvError
//     CloudHttpStatusError   a reply the operation does not handle itself
//       CloudThrottleError   429 or 503 with a wait: try again after Wait()
//     CloudCancelledError    a progress handler asked to cancel ("Cancelled")
#include "base/errors.h"

#include <QByteArray>

// A reply whose status the operation does not accept: the status code, the
// status line the server sent ("409 Conflict") and the reply body.
class CloudHttpStatusError : public QvError {
public:
    CloudHttpStatusError(int status, const QString &statusLine, const QByteArray &body);
    int Status() const { return m_status; }
    const QString &StatusLine() const { return m_statusLine; }
    const QByteArray &Body() const { return m_body; }

protected:
    CloudHttpStatusError(int status, const QString &statusLine, const QByteArray &body, const QString &message);

private:
    int m_status;
    QString m_statusLine;
    QByteArray m_body;
};

// The service is busy (429 Too Many Requests, or 503 with Retry-After) and
// said how long to wait. Raised by the HTTP layer that every cloud client
// passes through, so the rule holds for every service alike. It is never a
// failure of the token: the request cycle does not renew on it. The file
// operation's next attempt waits at least WaitSeconds().
class CloudThrottleError : public CloudHttpStatusError {
public:
    // The longest wait honoured, whatever the service asks.
    static constexpr int kMaxWaitSeconds = 600;
    CloudThrottleError(int status, const QString &statusLine, const QByteArray &body, int waitSeconds);
    int WaitSeconds() const { return m_waitSeconds; }

private:
    int m_waitSeconds;
};

// A progress handler set its Cancel flag; the transfer was stopped.
class CloudCancelledError : public QvError {
public:
    CloudCancelledError();
};
