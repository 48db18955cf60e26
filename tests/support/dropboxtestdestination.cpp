#include "support/dropboxtestdestination.h"

#include "base/cloudcredentials.h"
#include "cloud/tokenfile.h"
#include "platform/folders.h"
#include "servers/dropboxfake.h"

#include <QDir>
#include <QFile>

bool DropboxTestDestination::SetUp(const QString &scratch, QString *error)
{
    (void)scratch;
    QString why;
    if (!DropboxFake::Start(&why)) {
        *error = QStringLiteral("the Dropbox fake does not start: ") + why;
        return false;
    }
    // The job's data folder trusts the fake's CA and holds the sign-in.
    const QString data = Folders::DataFolder();
    QDir().mkpath(data);
    const QString trust = data + QStringLiteral("/trusted-certificates.pem");
    if (!QFile::exists(trust) && !QFile::copy(DropboxFake::CaPath(), trust)) {
        *error = QStringLiteral("cannot trust the test CA in ") + trust;
        return false;
    }
    TCloudCredentials credentials;
    credentials.Strings[0] = DropboxFake::ClientId();
    credentials.Strings[1] = DropboxFake::ClientSecret();
    SetCloudCredentials(credentials);
    if (!RefreshTokenFile::Write(CloudService::Dropbox, DropboxFake::IssueRefreshToken(), &why)) {
        *error = why;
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

void DropboxTestDestination::Apply(TDestinationSettings &settings, const QString &subfolder) const
{
    settings.DestinationType = dtCloud;
    settings.Cloud.ServiceName = QStringLiteral("DropBox");
    settings.Cloud.Subfolder = StoragePath() + (subfolder.isEmpty() ? QString() : QLatin1Char('/') + subfolder);
}

QString DropboxTestDestination::ApplyUnreachable(TDestinationSettings &settings) const
{
    Apply(settings, QString());
    QString error;
    RefreshTokenFile::Write(CloudService::Dropbox, QStringLiteral("a-token-the-service-never-issued"), &error);
    return QStringLiteral("The cloud session has expired. You have to authorize again. Open the Cloud Client, and "
                          "choose \"DropBox\" in the dropdown menu of \"Connect\" button.");
}

QString DropboxTestDestination::FilesFolder() const
{
    return DropboxFake::FilesRoot() + QLatin1Char('/') + m_folder;
}

QString DropboxTestDestination::StoragePath() const
{
    return QLatin1Char('/') + m_folder;
}
