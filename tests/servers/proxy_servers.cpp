#include "servers/proxy_servers.h"

#include <QFile>

bool SocksProxy::Start(QString *error)
{
    if (m_server.Running())
        return true;
    // microsocks takes its password on the command line; it is a test
    // password of a test proxy, never a user's.
    if (!m_server.Start({"microsocks", "-i", "127.0.0.1", "-p", QByteArray::number(Port()), "-u", User().toUtf8(), "-P",
                         Password().toUtf8()},
                        Port(), m_root.path() + QStringLiteral("/microsocks.log"))) {
        *error = m_server.Error();
        return false;
    }
    return true;
}

QString HttpConnectProxy::Log() const
{
    QFile f(m_root.path() + QStringLiteral("/tinyproxy.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool HttpConnectProxy::Start(QString *error)
{
    if (m_server.Running())
        return true;
    const QString conf = m_root.path() + QStringLiteral("/tinyproxy.conf");
    QFile f(conf);
    // No ConnectPort line: CONNECT may reach any port (FTP's control and
    // data ports alike).
    const QByteArray text = "Port " + QByteArray::number(Port()) + "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
                            "MaxClients 50\nLogLevel Connect\nBasicAuth " + User().toUtf8() + " " + Password().toUtf8()
                            + "\n";
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        *error = QStringLiteral("cannot write %1").arg(conf);
        return false;
    }
    f.close();
    if (!m_server.Start({"tinyproxy", "-d", "-c", QFile::encodeName(conf)}, Port(),
                        m_root.path() + QStringLiteral("/tinyproxy.log"))) {
        *error = m_server.Error();
        return false;
    }
    return true;
}
