#include "cloud/authlistener.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {
// A request line and headers larger than this are not a browser's redirect.
constexpr qsizetype kMaxRequest = 16 * 1024;
}

AuthLoopbackListener::AuthLoopbackListener(QObject *parent) : QObject(parent) {}

AuthLoopbackListener::~AuthLoopbackListener()
{
    Close();
}

bool AuthLoopbackListener::Listen(quint16 port, QString *error)
{
    Close();
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("Unable to listen on 127.0.0.1:%1 for the authorization: %2")
                         .arg(port)
                         .arg(m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &AuthLoopbackListener::onConnection);
    return true;
}

void AuthLoopbackListener::Close()
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        it.key()->deleteLater();
    m_pending.clear();
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

quint16 AuthLoopbackListener::Port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void AuthLoopbackListener::onConnection()
{
    while (QTcpSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void AuthLoopbackListener::onReadable(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxRequest) {
            m_pending.remove(socket);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    m_pending.remove(socket);
    const QList<QByteArray> parts = requestLine.split(' ');
    const bool isGet = parts.size() >= 2 && parts[0] == "GET";
    if (m_done || !isGet) {
        // Taken already, or not the browser's redirect: nothing changes.
        socket->write(isGet ? "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"
                            : "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QByteArray page = DonePage();
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
    const QUrl target = QUrl::fromEncoded(parts[1]);
    const QString code = QUrlQuery(target).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    m_done = true;
    m_result = code.isEmpty() ? QStringLiteral("fail") : code;
    Q_EMIT Finished(m_result);
}
