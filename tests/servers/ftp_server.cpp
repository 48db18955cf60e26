#include "servers/ftp_server.h"

#include "servers/testca.h"

#include <QDir>
#include <QFile>

FtpTestServer::FtpTestServer(const Options &options, const TestCa *ca) : m_options(options), m_ca(ca) {}

QString FtpTestServer::Log() const
{
    QFile f(m_root.path() + QStringLiteral("/ftp.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool FtpTestServer::Start(QString *error)
{
    if (m_server.Running())
        return true;
    if (!m_root.isValid() || !QDir().mkpath(Home())) {
        *error = QStringLiteral("cannot create the server's folder");
        return false;
    }
    if (Port() == 0) {
        *error = QStringLiteral("no free port");
        return false;
    }
    const QString passwordFile = m_root.path() + QStringLiteral("/password");
    QFile pw(passwordFile);
    if (!pw.open(QIODevice::WriteOnly | QIODevice::Truncate) || pw.write(Password().toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the password file");
        return false;
    }
    pw.close();

    QList<QByteArray> argv{"/usr/bin/python3", QByteArray(QV_SERVERS_DIR "/ftp_server.py"), QByteArray::number(Port()),
                           QFile::encodeName(Home()), User().toUtf8(), QFile::encodeName(passwordFile)};
    if (m_options.tls != NoTls) {
        if (!m_ca) {
            *error = QStringLiteral("an FTPS server needs the test CA");
            return false;
        }
        const bool self = m_options.tls == SelfSignedCertificate;
        argv += {"--cert", QFile::encodeName(self ? m_ca->SelfSignedCertPath() : m_ca->ServerCertPath()), "--key",
                 QFile::encodeName(self ? m_ca->SelfSignedKeyPath() : m_ca->ServerKeyPath())};
    }
    if (!m_options.mlsd)
        argv += "--no-mlsd";
    if (m_options.dosList)
        argv += "--dos-list";
    if (m_options.renameNoReplace)
        argv += "--rename-no-replace";
    if (m_options.noRename)
        argv += "--no-rename";
    if (!m_server.Start(argv, Port(), m_root.path() + QStringLiteral("/ftp.log"))) {
        *error = m_server.Error();
        return false;
    }
    return true;
}
