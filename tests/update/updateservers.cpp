#include "updateservers.h"

#include "servers/loopbackserver.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace UpdateServers {
namespace {

struct Servers {
    TestCa ca;
    ReservedPort trustedPort, untrustedPort, socksPort, closedPort;
    LoopbackServer trusted, untrusted, socks;
    QString dir;
    QString error;
    bool started = false;
};

Servers &servers()
{
    static Servers *s = new Servers; // lives until the program ends, like its servers
    return *s;
}

QByteArray Sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

void WriteCase(const QString &www, const QString &name, const QByteArray &versionFile,
               const QByteArray &changes = "Faster backups\r\n\r\n\r\nA new FTP client\n\n<b>not bold</b>\n",
               bool withInstaller = true)
{
    const QString folder = www + QLatin1Char('/') + name + QStringLiteral("/download");
    QDir().mkpath(folder);
    TestEnv::WriteFile(folder + QStringLiteral("/version.html"), versionFile);
    TestEnv::WriteFile(folder + QStringLiteral("/version-changes.html"), changes);
    if (withInstaller)
        TestEnv::WriteFile(folder + QLatin1Char('/') + InstallerName(), Installer());
}

QByteArray VersionFile(const char *line1, const QByteArray &digest)
{
    return QByteArray(line1) + "\r\n" + InstallerName().toLatin1() + "\r\n" + digest + "\r\n";
}

QList<QByteArray> RedirectChain(const QString &name, int count)
{
    // /<name>/download/version.html -> /<name>-chain/1 -> ... -> /newer/download/version.html
    QList<QByteArray> args;
    QString from = QLatin1Char('/') + name + QStringLiteral("/download/version.html");
    for (int i = 1; i < count; ++i) {
        const QString to = QStringLiteral("/%1-chain/%2").arg(name).arg(i);
        args << "--redirect" << (from + QLatin1Char('=') + to).toUtf8();
        from = to;
    }
    args << "--redirect" << (from + QStringLiteral("=/newer/download/version.html")).toUtf8();
    return args;
}

bool StartAll(Servers &s)
{
    s.dir = TestEnv::Root() + QStringLiteral("/update-servers");
    const QString www = s.dir + QStringLiteral("/www");
    QDir().mkpath(www);
    if (!s.ca.Create(s.dir + QStringLiteral("/ca"), &s.error))
        return false;

    const QByteArray digest = Sha256Hex(Installer());
    WriteCase(www, QStringLiteral("newer"), VersionFile("37/30", digest));
    WriteCase(www, QStringLiteral("same"), VersionFile("36/30", digest));
    WriteCase(www, QStringLiteral("older"), VersionFile("35/30", digest));
    WriteCase(www, QStringLiteral("must"), VersionFile("37/37", digest));
    WriteCase(www, QStringLiteral("wrongdigest"), VersionFile("37/30", Sha256Hex("other bytes")));
    WriteCase(www, QStringLiteral("cut"), VersionFile("37/30", digest));
    WriteCase(www, QStringLiteral("trickle"), VersionFile("37/30", digest));
    WriteCase(www, QStringLiteral("chunked"), VersionFile("37/30", digest));
    WriteCase(www, QStringLiteral("missing"), VersionFile("37/30", digest), "Gone\n", false);
    WriteCase(www, QStringLiteral("stall"), VersionFile("37/30", digest));
    for (const char *name : {"redirect10", "redirect11", "tohttp", "startup"})
        WriteCase(www, QLatin1String(name), VersionFile("37/30", digest));
    for (const auto &[name, content] : std::initializer_list<std::pair<const char *, QByteArray>>{
             {"malformed-empty", ""},
             {"malformed-noslash", VersionFile("37", digest)},
             {"malformed-letters", VersionFile("3.7/30", digest)},
             {"malformed-signed", VersionFile("+37/30", digest)},
             {"malformed-huge", VersionFile("99999999999/30", digest)},
             {"malformed-lowest-above-newest", VersionFile("37/40", digest)},
             {"malformed-truncated", "37/30\r\n" + InstallerName().toLatin1()},
             {"malformed-nodigest", "37/30\r\n" + InstallerName().toLatin1() + "\r\n\r\n"},
             {"malformed-shortdigest", VersionFile("37/30", digest.left(63))},
             {"malformed-path", "37/30\r\n../../../bin/sh\r\n" + digest + "\r\n"},
             {"malformed-subfolder", "37/30\r\nold/qv.AppImage\r\n" + digest + "\r\n"},
             {"malformed-hidden", "37/30\r\n.bashrc\r\n" + digest + "\r\n"},
             {"malformed-query", "37/30\r\nqv.AppImage?x=1\r\n" + digest + "\r\n"},
             {"malformed-html", "<html><body>Not found</body></html>\r\n"},
             {"malformed-notutf8", "37/30\r\nqv-\xff\xfe.AppImage\r\n" + digest + "\r\n"},
         })
        WriteCase(www, QLatin1String(name), content);

    const QByteArray script = QFile::encodeName(TestEnv::SourceDir() + QStringLiteral("/tests/servers/https_server.py"));
    const auto installerPath = [](const char *name) {
        return QByteArray("/") + name + "/download/" + InstallerName().toLatin1();
    };
    QList<QByteArray> argv{"/usr/bin/python3", script, QByteArray::number(s.trustedPort.port()), QFile::encodeName(www),
                           QFile::encodeName(s.ca.ServerCertPath()), QFile::encodeName(s.ca.ServerKeyPath()),
                           "--stall", "/stall/download/version.html",
                           "--cut", installerPath("cut"),
                           "--trickle", installerPath("trickle"),
                           "--chunked", installerPath("chunked"),
                           "--redirect",
                           "/tohttp/download/version.html=http://127.0.0.1:" + QByteArray::number(s.trustedPort.port())
                               + "/newer/download/version.html"};
    argv += RedirectChain(QStringLiteral("redirect10"), 10);
    argv += RedirectChain(QStringLiteral("redirect11"), 11);
    if (!s.trusted.Start(argv, s.trustedPort.port(), s.dir + QStringLiteral("/trusted.log"))) {
        s.error = s.trusted.Error();
        return false;
    }
    if (!s.untrusted.Start({"/usr/bin/python3", script, QByteArray::number(s.untrustedPort.port()),
                            QFile::encodeName(www), QFile::encodeName(s.ca.SelfSignedCertPath()),
                            QFile::encodeName(s.ca.SelfSignedKeyPath())},
                           s.untrustedPort.port(), s.dir + QStringLiteral("/untrusted.log"))) {
        s.error = s.untrusted.Error();
        return false;
    }
    if (!s.socks.Start({"microsocks", "-i", "127.0.0.1", "-p", QByteArray::number(s.socksPort.port()), "-u", "qv",
                        "-P", "secret"},
                       s.socksPort.port(), s.dir + QStringLiteral("/microsocks.log"))) {
        s.error = s.socks.Error();
        return false;
    }
    return true;
}

QStringList LogLines()
{
    QFile log(servers().dir + QStringLiteral("/trusted.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
}

} // namespace

bool Start(QString *error)
{
    Servers &s = servers();
    if (!s.started) {
        s.started = true;
        StartAll(s);
    }
    if (!s.error.isEmpty() && error)
        *error = s.error;
    return s.error.isEmpty();
}

QString Site(const QString &name)
{
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(servers().trustedPort.port()).arg(name);
}

QString UntrustedSite(const QString &name)
{
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(servers().untrustedPort.port()).arg(name);
}

QString CaPath()
{
    return servers().ca.CaPath();
}

int SocksPort()
{
    return servers().socksPort.port();
}

int ClosedPort()
{
    return servers().closedPort.port();
}

QByteArray Installer()
{
    static const QByteArray data = [] {
        QByteArray d;
        d.reserve(400 * 1024);
        quint32 x = 12345;
        while (d.size() < 400 * 1024) {
            x = x * 1103515245u + 12345u;
            d.append(char(x >> 24));
        }
        return d;
    }();
    return data;
}

QString InstallerName()
{
    return QStringLiteral("qv-3.7.AppImage");
}

QList<std::pair<QString, QString>> Malformed()
{
    return {
        {QStringLiteral("malformed-empty"), QStringLiteral("an empty file")},
        {QStringLiteral("malformed-noslash"), QStringLiteral("a version line without a slash")},
        {QStringLiteral("malformed-letters"), QStringLiteral("a version with a point")},
        {QStringLiteral("malformed-signed"), QStringLiteral("a version with a sign")},
        {QStringLiteral("malformed-huge"), QStringLiteral("a version number too large for an integer")},
        {QStringLiteral("malformed-lowest-above-newest"), QStringLiteral("B above A")},
        {QStringLiteral("malformed-truncated"), QStringLiteral("cut after the installer's name")},
        {QStringLiteral("malformed-nodigest"), QStringLiteral("an empty digest line")},
        {QStringLiteral("malformed-shortdigest"), QStringLiteral("a digest one digit short")},
        {QStringLiteral("malformed-path"), QStringLiteral("an installer name that climbs out of the folder")},
        {QStringLiteral("malformed-subfolder"), QStringLiteral("an installer name with a folder")},
        {QStringLiteral("malformed-hidden"), QStringLiteral("a hidden file as installer")},
        {QStringLiteral("malformed-query"), QStringLiteral("an installer name with a query")},
        {QStringLiteral("malformed-html"), QStringLiteral("an error page instead of the file")},
        {QStringLiteral("malformed-notutf8"), QStringLiteral("bytes that are not UTF-8")},
    };
}

QStringList Requests(const QString &name)
{
    QStringList found;
    const QString prefix = QStringLiteral("GET /") + name + QLatin1Char('/');
    for (const QString &line : LogLines()) {
        if (line.startsWith(prefix))
            found << line.mid(4);
    }
    return found;
}

QStringList UserAgents()
{
    QStringList found;
    for (const QString &line : LogLines()) {
        if (line.startsWith(QStringLiteral("User-Agent: ")))
            found << line.mid(12);
    }
    return found;
}

} // namespace UpdateServers
