#pragma once
// The loopback listener of an interactive sign-in: a small HTTP server on
// 127.0.0.1 that waits for the service's redirect. It takes the first GET
// request only (any path): it answers it with a short page and finishes
// with the request's "code" parameter, or "fail" when there is none or it
// is empty. Later requests (a browser's icon request, a second redirect)
// are answered with nothing and change nothing. It lives on the thread
// that made it and works through that thread's event loop; the wait dialog
// and `quorvane-cli cloud login` both wait on it.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class AuthLoopbackListener : public QObject {
    Q_OBJECT
public:
    explicit AuthLoopbackListener(QObject *parent = nullptr);
    ~AuthLoopbackListener() override;

    // Starts listening on 127.0.0.1:`port`. False with `error` (the port is
    // in use, say).
    bool Listen(quint16 port, QString *error);
    void Close();
    quint16 Port() const;

    bool HasResult() const { return m_done; }
    // The code, or "fail".
    QString Result() const { return m_result; }

    static QByteArray DonePage() { return "<html><body>All done! You can close this page now.</body></html>"; }

Q_SIGNALS:
    // Emitted once, with the code or "fail".
    void Finished(const QString &result);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_pending;
    bool m_done = false;
    QString m_result;
};
