#include "support/idcloudtestdestination.h"

#include "base/cloudcredentials.h"
#include "cloud/tokenfile.h"
#include "servers/gdrivefake.h"
#include "servers/graphfake.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>

const CloudFake &IdCloudTestDestination::Fake() const
{
    return m_service == CloudService::GoogleDrive ? GoogleDriveFake::Fake() : GraphFake::Fake();
}

bool IdCloudTestDestination::SetUp(const QString &scratch, QString *error)
{
    (void)scratch;
    QString why;
    const bool started = m_service == CloudService::GoogleDrive ? GoogleDriveFake::Start(&why) : GraphFake::Start(&why);
    if (!started) {
        *error = QStringLiteral("the %1 fake does not start: %2").arg(CloudServices::MenuName(m_service), why);
        return false;
    }
    // The job's data folder trusts the fake's CA.
    const QString data = Folders::DataFolder();
    QDir().mkpath(data);
    QFile ca(Fake().CaPath());
    QFile trust(data + QStringLiteral("/trusted-certificates.pem"));
    if (!ca.open(QIODevice::ReadOnly) || !trust.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot trust the test CA in ") + trust.fileName();
        return false;
    }
    const QByteArray pem = ca.readAll();
    if (!trust.readAll().contains(pem.trimmed())) {
        trust.seek(trust.size());
        trust.write("\n" + pem);
    }
    trust.close();
    TCloudCredentials credentials = CloudCredentials();
    QString token;
    if (m_service == CloudService::GoogleDrive) {
        credentials.Strings[2] = GoogleDriveFake::ClientId();
        credentials.Strings[3] = GoogleDriveFake::ClientSecret();
        token = GoogleDriveFake::IssueRefreshToken();
    } else {
        credentials.Strings[4] = GraphFake::ClientId();
        token = GraphFake::IssueRefreshToken();
    }
    SetCloudCredentials(credentials);
    if (token.isEmpty() || !RefreshTokenFile::Write(m_service, token, &why)) {
        *error = token.isEmpty() ? QStringLiteral("the fake issued no refresh token") : why;
        return false;
    }
    static int counter = 0;
    m_folder = QStringLiteral("t%1").arg(++counter);
    if (!QDir().mkpath(FilesFolder())) {
        *error = QStringLiteral("cannot make the folder in the fake ") + FilesFolder();
        return false;
    }
    return true;
}

void IdCloudTestDestination::Apply(TDestinationSettings &settings, const QString &subfolder) const
{
    settings.DestinationType = dtCloud;
    settings.Cloud.ServiceName = CloudServices::MenuName(m_service);
    settings.Cloud.Subfolder = StoragePath() + (subfolder.isEmpty() ? QString() : QLatin1Char('/') + subfolder);
}

QString IdCloudTestDestination::ApplyUnreachable(TDestinationSettings &settings) const
{
    Apply(settings, QString());
    QString error;
    RefreshTokenFile::Write(m_service, QStringLiteral("a-token-the-service-never-issued"), &error);
    return QStringLiteral("The cloud session has expired. You have to authorize again. Open the Cloud Client, and "
                          "choose \"%1\" in the dropdown menu of \"Connect\" button.")
        .arg(CloudServices::MenuName(m_service));
}

QString IdCloudTestDestination::FilesFolder() const
{
    return Fake().State().value(QStringLiteral("files_root")).toString() + QLatin1Char('/') + m_folder;
}

QString IdCloudTestDestination::StoragePath() const
{
    return QLatin1Char('/') + m_folder;
}

bool IdCloudTestDestination::NamesItRefuses(QString *file, QString *folder) const
{
    if (m_service != CloudService::OneDrive)
        return false;
    *file = QStringLiteral("Data/what?.txt");
    *folder = QStringLiteral("Data/ends.");
    return true;
}
