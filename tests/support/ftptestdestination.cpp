#include "support/ftptestdestination.h"

#include "net/tlstrust.h"
#include "options/options.h"
#include "servers/ftp_server.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "storage/ftpclient.h"
#include "storage/ftpnames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The one server of the program (plain FTP and FTPS on one port), its CA,
// and a port reserved so that nobody listens on it.
struct Shared {
    QTemporaryDir dir;
    TestCa ca;
    std::unique_ptr<FtpTestServer> server;
    ReservedPort deadPort;
    QString error;

    Shared()
    {
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary folder for the test CA");
            return;
        }
        if (!ca.Create(dir.path() + QStringLiteral("/ca"), &error))
            return;
        server = std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::TrustedCertificate}, &ca);
    }
};

Shared &TheServer()
{
    static Shared shared;
    return shared;
}

} // namespace

bool FtpTestDestination::SetUp(const QString &scratch, QString *error)
{
    (void)scratch;
    Shared &s = TheServer();
    if (!s.server) {
        *error = QStringLiteral("the FTP server cannot be prepared: ") + s.error;
        return false;
    }
    QString why;
    if (!s.server->Start(&why)) {
        *error = QStringLiteral("the FTP server does not start: ") + why;
        return false;
    }
    // The user trusts the test CA, as a user trusts a home server.
    const QString trusted = TlsTrust::UserCertificatesPath();
    QFile::remove(trusted);
    QDir().mkpath(QFileInfo(trusted).path());
    if (!QFile::copy(s.ca.CaPath(), trusted)) {
        *error = QStringLiteral("cannot trust the test CA in ") + trusted;
        return false;
    }
    TFTPAccount account;
    account.ID = kAccountId;
    account.AccName = QStringLiteral("Test server");
    account.Host = QStringLiteral("127.0.0.1");
    account.Port = s.server->Port();
    account.Username = s.server->User();
    account.Password = s.server->Password();
    account.FTPS = m_ftps;
    TFTPAccount dead = account;
    dead.ID = kDeadAccountId;
    dead.AccName = QStringLiteral("Nobody listens");
    dead.Port = s.deadPort.port();
    Options().FTPAccounts = {account, dead};
    Options().LastFTPAccountID = kDeadAccountId;

    static int counter = 0;
    m_folder = QStringLiteral("t%1").arg(++counter);
    if (!QDir().mkpath(FilesFolder())) {
        *error = QStringLiteral("cannot make the folder on the server ") + FilesFolder();
        return false;
    }
    return true;
}

void FtpTestDestination::Apply(TDestinationSettings &settings, const QString &subfolder) const
{
    settings.DestinationType = dtFTP;
    settings.FTP.AccountID = kAccountId;
    settings.FTP.Subfolder = subfolder.isEmpty() ? StoragePath() : StoragePath() + QLatin1Char('/') + subfolder;
}

QString FtpTestDestination::ApplyUnreachable(TDestinationSettings &settings) const
{
    Apply(settings, QString());
    settings.FTP.AccountID = kDeadAccountId;
    return QString();
}

QString FtpTestDestination::FilesFolder() const
{
    return TheServer().server->Home() + QLatin1Char('/') + m_folder;
}

QString FtpTestDestination::StoragePath() const
{
    return QLatin1Char('/') + m_folder;
}

QString FtpTestDestination::StoredName(const QString &name) const
{
    return FtpStoredPath(name);
}

int FtpTestDestination::PathLimit() const
{
    return FtpClient::kMaxPathBytes;
}

bool FtpTestDestination::StopServer()
{
    TheServer().server->Stop();
    return true;
}

bool FtpTestDestination::StartServer(QString *error)
{
    return TheServer().server->Start(error);
}
