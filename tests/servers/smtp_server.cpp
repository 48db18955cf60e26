#include "servers/smtp_server.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
bool RunOpenSsl(const QStringList &args, const QString &folder, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')),
                                                      QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

SmtpServers *SmtpServers::Shared(QString *error)
{
    static SmtpServers *servers = nullptr;
    static QString startError;
    if (!servers && startError.isEmpty()) {
        auto *s = new SmtpServers;
        if (s->Start(&startError))
            servers = s;
        else
            delete s;
    }
    *error = startError;
    return servers;
}

QString SmtpServers::Name(Listener l)
{
    static const char *const names[] = {"Plain",         "PlainAuth", "PlainOptional", "StartTls587", "StartTlsOther",
                                        "Tls",           "Silent",    "HttpProxy",     "Socks5Proxy"};
    return QLatin1String(names[l]);
}

QString SmtpServers::Host(Listener l) const
{
    return l == StartTls587 ? m_altAddress : QStringLiteral("127.0.0.1");
}

int SmtpServers::Port(Listener l) const
{
    return l == StartTls587 ? 587 : m_ports[l].port();
}

bool SmtpServers::Start(QString *error)
{
    m_dir = TestEnv::Root() + QStringLiteral("/smtp-servers");
    QDir(m_dir).removeRecursively();
    QDir().mkpath(m_dir + QStringLiteral("/spool"));
    if (!m_ca.Create(m_dir + QStringLiteral("/ca"), error))
        return false;
    // 127.0.0.0/8 is loopback as a whole: a random address of it has its own
    // port 587.
    QRandomGenerator *r = QRandomGenerator::global();
    m_altAddress = QStringLiteral("127.%1.%2.%3").arg(r->bounded(1, 255)).arg(r->bounded(0, 256)).arg(r->bounded(1, 255));

    // A certificate of the test CA for both addresses.
    const QString ca = m_dir + QStringLiteral("/ca");
    TestEnv::WriteFile(ca + QStringLiteral("/smtp.ext"),
                       "subjectAltName=IP:127.0.0.1,IP:" + m_altAddress.toLatin1()
                           + ",DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                             "extendedKeyUsage=serverAuth\n");
    if (!RunOpenSsl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                     QStringLiteral("-keyout"), QStringLiteral("smtp.key"), QStringLiteral("-out"),
                     QStringLiteral("smtp.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                    ca, error)
        || !RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("smtp.csr"),
                        QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("smtp.pem"),
                        QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-extfile"),
                        QStringLiteral("smtp.ext")},
                       ca, error))
        return false;

    auto listener = [&](Listener l, const char *mode, const char *auth) {
        return QStringLiteral("%1:%2:%3:%4:%5")
            .arg(Name(l), QLatin1String(mode), Host(l))
            .arg(Port(l))
            .arg(QLatin1String(auth))
            .toUtf8();
    };
    QList<QByteArray> argv{"/usr/bin/python3",
                           QFile::encodeName(TestEnv::SourceDir() + QStringLiteral("/tests/servers/smtp_server.py")),
                           QFile::encodeName(m_dir + QStringLiteral("/spool")),
                           QFile::encodeName(ca + QStringLiteral("/smtp.pem")),
                           QFile::encodeName(ca + QStringLiteral("/smtp.key")),
                           User().toUtf8(),
                           Password().toUtf8(),
                           listener(StartTls587, "starttls", "required"),
                           listener(PlainAuth, "plain", "required"),
                           listener(PlainOptional, "plain", "optional"),
                           listener(StartTlsOther, "starttls", "none"),
                           listener(Tls, "tls", "required"),
                           listener(Silent, "silent", "none"),
                           // Last: its port answering means every listener is up.
                           listener(Plain, "plain", "none")};
    if (!m_smtp.Start(argv, Port(Plain), m_dir + QStringLiteral("/smtp.log"))) {
        *error = m_smtp.Error();
        return false;
    }
    const QString conf = m_dir + QStringLiteral("/tinyproxy.conf");
    TestEnv::WriteFile(conf, "Port " + QByteArray::number(Port(HttpProxy))
                                 + "\nListen 127.0.0.1\nAllow 127.0.0.1\nMaxClients 20\nLogLevel Info\n");
    if (!m_httpProxy.Start({"tinyproxy", "-d", "-c", QFile::encodeName(conf)}, Port(HttpProxy),
                           m_dir + QStringLiteral("/tinyproxy.log"))) {
        *error = m_httpProxy.Error();
        return false;
    }
    if (!m_socks.Start({"microsocks", "-i", "127.0.0.1", "-p", QByteArray::number(Port(Socks5Proxy)), "-u",
                        ProxyUser().toUtf8(), "-P", ProxyPassword().toUtf8()},
                       Port(Socks5Proxy), m_dir + QStringLiteral("/microsocks.log"))) {
        *error = m_socks.Error();
        return false;
    }
    return true;
}

QList<SmtpServers::Received> SmtpServers::TakeMessages()
{
    QList<Received> out;
    const QString spool = m_dir + QStringLiteral("/spool/");
    while (QFile::exists(spool + QString::number(m_taken + 1) + QStringLiteral(".eml"))) {
        ++m_taken;
        const QString base = spool + QString::number(m_taken);
        const QJsonObject meta = QJsonDocument::fromJson(TestEnv::ReadFile(base + QStringLiteral(".json"))).object();
        Received r;
        r.Listener = meta.value(QStringLiteral("listener")).toString();
        r.MailFrom = meta.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &v : meta.value(QStringLiteral("rcpt_tos")).toArray())
            r.RcptTos << v.toString();
        r.Login = meta.value(QStringLiteral("login")).toString();
        r.RawPath = base + QStringLiteral(".eml");
        r.Parsed = ParseMail(r.RawPath);
        out << r;
    }
    return out;
}

QString SmtpServers::ServerLog() const
{
    return ReadAll(m_dir + QStringLiteral("/smtp.log"));
}

QString SmtpServers::ProxyLog(Listener proxy) const
{
    return ReadAll(m_dir + (proxy == HttpProxy ? QStringLiteral("/tinyproxy.log") : QStringLiteral("/microsocks.log")));
}

QJsonObject SmtpServers::ParseMail(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {TestEnv::SourceDir() + QStringLiteral("/tests/servers/parse_mail.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "parse_mail.py " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
