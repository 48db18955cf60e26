#pragma once
// The two proxies a user may put between the program and its servers, on
// 127.0.0.1 and a port of their own, each asking for a user name and a
// password: microsocks (SOCKS 5) and tinyproxy (HTTP CONNECT with Basic
// authentication). Started through LoopbackServer (own session, killed by
// process id and with the test program).
//
//   SocksProxy socks;
//   ASSERT_TRUE(socks.Start(&err)) << err.toStdString();
//   ... socks.Port(), socks.User(), socks.Password() ...
#include "servers/loopbackserver.h"
#include "servers/reservedport.h"

#include <QString>
#include <QTemporaryDir>

class SocksProxy {
public:
    bool Start(QString *error);
    void Stop() { m_server.Stop(); }
    int Port() const { return m_port.port(); }
    QString User() const { return QStringLiteral("qvproxy"); }
    QString Password() const { return QStringLiteral("socks-secret"); }

private:
    QTemporaryDir m_root;
    ReservedPort m_port;
    LoopbackServer m_server;
};

class HttpConnectProxy {
public:
    bool Start(QString *error);
    void Stop() { m_server.Stop(); }
    int Port() const { return m_port.port(); }
    QString User() const { return QStringLiteral("qvproxy"); }
    QString Password() const { return QStringLiteral("http-secret"); }
    // tinyproxy's log, to see that a connection went through it.
    QString Log() const;

private:
    QTemporaryDir m_root;
    ReservedPort m_port;
    LoopbackServer m_server;
};
