#include "storage/dropboxdrive.h"

#include "base/cloudcredentials.h"
#include "cloud/clouderrors.h"
#include "platform/localcopy.h"
#include "storage/destinationerror.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace {

// The error summary of a conflict ("path/not_found/..") begins with these.
bool SummaryIs(const QvError &e, const char *prefix)
{
    return e.message().startsWith(QLatin1String(prefix));
}

bool NotFound(const QvError &e)
{
    return SummaryIs(e, "path/not_found") || SummaryIs(e, "path_lookup/not_found")
           || SummaryIs(e, "from_lookup/not_found");
}

// A name the service does not take ("disallowed_name", "malformed_path"
// of a write): no retry changes that.
void RefuseName(const QvError &e)
{
    if (e.message().contains(QLatin1String("/disallowed_name")) || e.message().contains(QLatin1String("/malformed_path")))
        throw DestinationNameRefused(e.message());
}

// The token endpoint's answer to a refresh token it no longer accepts
// (revoked, expired, or from another application).
bool RejectedGrant(const CloudHttpStatusError &e)
{
    if (e.Status() != 400 && e.Status() != 401)
        return false;
    const QJsonValue error = QJsonDocument::fromJson(e.Body()).object().value(QLatin1String("error"));
    return error.isString() && error.toString() == QLatin1String("invalid_grant");
}

} // namespace

DropboxDrive::DropboxDrive(const CloudDriveSetup &setup) : m_authorizationNeeded(setup.authorizationNeeded)
{
    const TCloudCredentials credentials = CloudCredentials();
    m_client.ClientID = credentials.DropboxClientId();
    m_client.ClientSecret = credentials.DropboxClientSecret();
    m_client.Scopes = TDropbox::FilesScopes();
    m_client.RedirectURI.clear();
    m_client.OnAuthorizationCodeRequest = [this](TDropbox &, const QString &) -> QString {
        if (m_authorizationNeeded)
            m_authorizationNeeded();
        return QStringLiteral("fail");
    };
    m_client.SetLogFileName(QString());
    m_client.SetRefreshToken(setup.refreshToken);
    m_client.SetProxyFromOptions(setup.proxy);
}

std::unique_ptr<CloudDrive> DropboxDrive::Open(const CloudDriveSetup &setup)
{
    return std::make_unique<DropboxDrive>(setup);
}

template <typename F>
auto DropboxDrive::Guarded(F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const CloudThrottleError &) {
        throw;
    } catch (const CloudHttpStatusError &e) {
        if (RejectedGrant(e) && m_authorizationNeeded)
            m_authorizationNeeded();
        throw;
    }
}

void DropboxDrive::SetProgress(const CloudDriveProgress &progress)
{
    const auto report = [progress](TDropbox &, qint64 position, qint64 total, bool &cancel) {
        if (progress && progress(position, total))
            cancel = true;
    };
    m_client.OnUploadProgress = report;
    m_client.OnDownloadProgress = report;
}

void DropboxDrive::CheckAccess()
{
    Guarded([&] {
        TDFileInfo *info = nullptr;
        if (m_client.FindFirst(info, QStringLiteral("/")) == 0)
            m_client.FindClose(info);
    });
}

void DropboxDrive::Upload(QIODevice *source, qint64, const QString &path, const QDateTime &modified,
                          const CloudDriveProgress &progress)
{
    SetProgress(progress);
    try {
        Guarded([&] {
            // The records of a run are not kept: a long run would hold one per file.
            m_client.FindClose(m_client.UploadInSession(source, path, TDropbox::kJobChunkSize, modified));
        });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        RefuseName(e);
        throw;
    }
}

QDateTime DropboxDrive::Download(const QString &path, QIODevice *sink, const CloudDriveProgress &progress)
{
    SetProgress(progress);
    QString result;
    try {
        result = Guarded([&] { return m_client.DownloadByPathName(path, sink); });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (NotFound(e))
            throw CloudItemMissing(e.message());
        throw;
    }
    TDFileInfo info;
    info.ParseJSON(QJsonDocument::fromJson(result.toUtf8()).object());
    return info.ClientModified();
}

void DropboxDrive::RemoveFile(const QString &path)
{
    try {
        Guarded([&] {
            // The service deletes a folder with everything in it by the
            // same call: a folder in a file's place stays, as on a disk.
            TDFileInfo *item = m_client.GetByPathName(path);
            const bool folder = item->IsDir();
            m_client.FindClose(item);
            if (folder)
                throw QvError(SystemErrorMessage(EISDIR) + QStringLiteral(": ") + path);
            m_client.FindClose(m_client.DeleteByPathName(path));
        });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (!NotFound(e))
            throw;
    }
}

void DropboxDrive::RemoveEmptyFolder(const QString &path)
{
    // The service deletes a folder with its content: only an empty one
    // may go here, as on a disk.
    try {
        Guarded([&] {
            TDFileInfo *info = nullptr;
            if (m_client.FindFirst(info, path) == 0) {
                m_client.FindClose(info);
                throw QvError(SystemErrorMessage(ENOTEMPTY) + QStringLiteral(": ") + path);
            }
        });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (NotFound(e))
            return;
        throw;
    }
    RemoveTree(path);
}

void DropboxDrive::RemoveTree(const QString &path)
{
    try {
        Guarded([&] { m_client.FindClose(m_client.DeleteByPathName(path)); });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (!NotFound(e))
            throw;
    }
}

void DropboxDrive::CreateFolder(const QString &path)
{
    try {
        Guarded([&] {
            TDFileInfo *record = m_client.CreateFolder(path);
            m_client.FindClose(record);
        });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (SummaryIs(e, "path/conflict/folder"))
            return;
        RefuseName(e);
        throw;
    }
}

bool DropboxDrive::FolderExists(const QString &path)
{
    try {
        return Guarded([&] {
            TDFileInfo *item = m_client.GetByPathName(path);
            const bool folder = item->IsDir();
            m_client.FindClose(item);
            return folder;
        });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (NotFound(e))
            return false;
        throw;
    }
}

void DropboxDrive::Rename(const QString &path, const QString &newName)
{
    try {
        Guarded([&] { m_client.FindClose(m_client.RenameByPathName(path, newName)); });
    } catch (const CloudHttpStatusError &) {
        throw;
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &e) {
        if (NotFound(e))
            throw CloudItemMissing(e.message());
        throw;
    }
}
