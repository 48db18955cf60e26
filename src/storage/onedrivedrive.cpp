#include "storage/onedrivedrive.h"

#include "base/cloudcredentials.h"
#include "storage/destinationerror.h"

namespace {
// A name OneDrive does not take: no retry changes that.
void CheckName(const QString &name)
{
    try {
        TOneDrive::ValidateItemName(name);
    } catch (const QvError &e) {
        throw DestinationNameRefused(e.message() + QStringLiteral(": ") + name);
    }
}
} // namespace

OneDriveDrive::OneDriveDrive(const CloudDriveSetup &setup) : IndexedCloudDrive<TODFileInfo>(setup)
{
    m_client.ClientID = CloudCredentials().OneDriveClientId();
    m_client.RedirectURI = CloudServices::RedirectUri(CloudService::OneDrive);
    const std::function<void()> needed = setup.authorizationNeeded;
    m_client.OnAuthorizationCodeRequest = [needed](TOneDrive &, const QString &) -> QString {
        if (needed)
            needed();
        return QStringLiteral("fail");
    };
    m_client.SetLogFileName(QString());
    m_client.SetRefreshToken(setup.refreshToken);
    m_client.SetProxyFromOptions(setup.proxy);
}

std::unique_ptr<CloudDrive> OneDriveDrive::Open(const CloudDriveSetup &setup)
{
    return std::make_unique<OneDriveDrive>(setup);
}

void OneDriveDrive::SetProgress(const CloudDriveProgress &progress)
{
    const auto report = [progress](TOneDrive &, qint64 position, qint64 total, bool &cancel) {
        if (progress && progress(position, total))
            cancel = true;
    };
    m_client.OnUploadProgress = report;
    m_client.OnDownloadProgress = report;
}

void OneDriveDrive::ListFolder(const QString &folderID, const std::function<void(TODFileInfo *)> &add)
{
    TODFileInfo *info = nullptr;
    if (m_client.FindFirst(info, folderID) != 0)
        return;
    do
        add(info);
    while (m_client.FindNext(info) == 0);
}

TODFileInfo *OneDriveDrive::UploadFile(QIODevice *source, const QString &name, TODFileInfo *parent,
                                       const QDateTime &modified)
{
    CheckName(name);
    return m_client.UploadResumable(source, name, TOneDrive::kJobFragmentSize, parent, {}, modified);
}

QDateTime OneDriveDrive::DownloadFile(TODFileInfo *file, QIODevice *sink)
{
    m_client.Download(file, sink);
    return file->FileSystemModified().isValid() ? file->FileSystemModified().toUTC() : QDateTime();
}

void OneDriveDrive::DeleteItem(TODFileInfo *item)
{
    m_client.Delete(item);
}

TODFileInfo *OneDriveDrive::MakeFolder(const QString &name, TODFileInfo *parent)
{
    CheckName(name);
    return m_client.CreateFolder(name, parent);
}

void OneDriveDrive::RenameItem(TODFileInfo *item, const QString &newName)
{
    CheckName(newName);
    m_client.Rename(item, newName);
}
