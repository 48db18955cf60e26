#include "storage/googledrivedrive.h"

#include "base/cloudcredentials.h"

GoogleDriveDrive::GoogleDriveDrive(const CloudDriveSetup &setup) : IndexedCloudDrive<TGDFileInfo>(setup)
{
    const TCloudCredentials credentials = CloudCredentials();
    m_client.ClientID = credentials.GoogleDriveClientId();
    m_client.ClientSecret = credentials.GoogleDriveClientSecret();
    m_client.LoopbackPort = CloudServices::RedirectPort(CloudService::GoogleDrive);
    // The scope first: a change of scope drops the refresh token.
    m_client.SetScope(TGoogleDrive::FileScope());
    const std::function<void()> needed = setup.authorizationNeeded;
    m_client.OnAuthorizationCodeRequest = [needed](TGoogleDrive &, const QString &) -> QString {
        if (needed)
            needed();
        return QStringLiteral("fail");
    };
    m_client.SetLogFileName(QString());
    m_client.SetRefreshToken(setup.refreshToken);
    m_client.SetProxyFromOptions(setup.proxy);
}

std::unique_ptr<CloudDrive> GoogleDriveDrive::Open(const CloudDriveSetup &setup)
{
    return std::make_unique<GoogleDriveDrive>(setup);
}

void GoogleDriveDrive::SetProgress(const CloudDriveProgress &progress)
{
    const auto report = [progress](TGoogleDrive &, qint64 position, qint64 total, bool &cancel) {
        if (progress && progress(position, total))
            cancel = true;
    };
    m_client.OnUploadProgress = report;
    m_client.OnDownloadProgress = report;
}

void GoogleDriveDrive::ListFolder(const QString &folderID, const std::function<void(TGDFileInfo *)> &add)
{
    TGDFileInfo *info = nullptr;
    if (m_client.FindFirst(info, folderID) != 0)
        return;
    do
        add(info);
    while (m_client.FindNext(info) == 0);
}

TGDFileInfo *GoogleDriveDrive::UploadFile(QIODevice *source, const QString &name, TGDFileInfo *parent,
                                          const QDateTime &modified)
{
    return m_client.Upload(source, name, parent ? parent->ID() : QString(), modified);
}

QDateTime GoogleDriveDrive::DownloadFile(TGDFileInfo *file, QIODevice *sink)
{
    m_client.Download(file, sink);
    return file->Modified().isValid() ? file->Modified().toUTC() : QDateTime();
}

void GoogleDriveDrive::DeleteItem(TGDFileInfo *item)
{
    // For good: a backup set's old files must not fill the user's trash.
    m_client.Remove(item, false);
}

TGDFileInfo *GoogleDriveDrive::MakeFolder(const QString &name, TGDFileInfo *parent)
{
    return m_client.CreateFolder(name, parent ? parent->ID() : QString());
}

void GoogleDriveDrive::RenameItem(TGDFileInfo *item, const QString &newName)
{
    m_client.Rename(item, newName);
}
