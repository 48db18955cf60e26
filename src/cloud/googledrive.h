#pragma once
// TGoogleDrive: the client of the Google Drive API v3. Google Drive has no
// paths: items are known by id, list the ids of their parents, and one
// folder may hold several items of one name. Listings go by folder id or
// by a name query; a caller that works with paths keeps its own index.
// Uploads go through a resumable session in one request: a failed upload
// starts again from the beginning on the caller's retry.
//
// Errors (clouderrors.h): every operation raises on failure.
//   - a 401 or 403 reply renews the access token once per call and
//     retries; a second one in the same call raises CloudHttpStatusError;
//   - CloudThrottleError for 429/503 with a wait; it never renews;
//   - CloudCancelledError ("Cancelled") after a progress handler cancelled;
//   - "Can not export item to given format", "Such FileInfo does not exist";
//   - the authorization errors: "Authorization code request event not
//     assigned", "Authorization cancelled", "Authorization failed", the
//     token endpoint's CloudHttpStatusError, the missing credentials text.
// Not thread-safe: one thread uses a client at a time.
#include "cloud/cloudhttp.h"
#include "cloud/gdfileinfo.h"
#include "options/options.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;
class TGoogleDrive;

// Asked for an authorization code: the handler lets the user open the URL
// and returns the code of the redirect, "cancel" or "fail".
using TGCodeRequestEvent = std::function<QString(TGoogleDrive &sender, const QString &webAuthorizationUrl)>;
using TGDTransferProgressEvent = std::function<void(TGoogleDrive &sender, qint64 position, qint64 total, bool &cancel)>;

class TGoogleDrive {
public:
    // Google's per-file Drive scope, which the jobs and the tools ask for.
    static QString FileScope();
    // The scope an empty Scope stands for: the full Drive scope and the
    // user's e-mail and profile.
    static QString FullScopes();
    // The content type declared for a file name's extension.
    static QString ContentTypeFor(const QString &fileName);

    TGoogleDrive();
    ~TGoogleDrive();
    TGoogleDrive(const TGoogleDrive &) = delete;
    TGoogleDrive &operator=(const TGoogleDrive &) = delete;

    QString ClientID, ClientSecret;
    // The loopback port of the redirect ("http://localhost:" + port).
    quint16 LoopbackPort = 888;
    TGCodeRequestEvent OnAuthorizationCodeRequest;
    TGDTransferProgressEvent OnUploadProgress;
    TGDTransferProgressEvent OnDownloadProgress;

    // A different scope drops both tokens: a grant for one scope is not
    // used for another. Set the scope before the refresh token.
    void SetScope(const QString &value);
    const QString &Scope() const { return FScope; }
    void SetRefreshToken(const QString &value);
    const QString &RefreshToken() const { return FRefreshToken; }
    const QString &AccessToken() const { return FAccessToken; }
    void SetLogFileName(const QString &value);
    QString LogFileName() const { return FHTTP.Log().FileName(); }
    // The HTTP proxy: host and port only; an empty host means none.
    void SetProxyServer(const QString &value);
    void SetProxyPort(int value);
    // The global proxy options: host and port when enabled. A port text
    // that is not a number raises the conversion error here.
    void SetProxyFromOptions(const TProxyOptions &options);
    CloudHttp &HTTP() { return FHTTP; }
    QString RedirectURI() const;

    // Listings: every page, one sorted list. 0 with `info` at the first
    // record, -1 and null when empty. An empty folder id lists the root.
    int FindFirst(TGDFileInfo *&info, const QString &folderID);
    int FindByName(TGDFileInfo *&info, const QString &fileName, const QString &additionalQueryParams = {});
    int FindFirstSharedWithMe(TGDFileInfo *&info);
    int FindNext(TGDFileInfo *&info);
    void FindClose(TGDFileInfo *info);
    void ClearFindCache();

    // A null `modifiedDate` sends no time.
    TGDFileInfo *CreateFolder(const QString &newFolderName, const QString &parentID, const QDateTime &modifiedDate = {});
    // `stream` is read from its start. Returns null when the service
    // answered the session start with a 2xx other than 200.
    TGDFileInfo *Upload(QIODevice *stream, const QString &fileName, const QString &parentID,
                        const QDateTime &modifiedDate = {}, bool convert = false, const QString &ocrLanguageCode = {});
    void Update(TGDFileInfo *obj, QIODevice *stream, const QString &fileName);
    // Into `stream` (emptied first); an export format downloads the export.
    void Download(TGDFileInfo *dFile, QIODevice *stream, const QString &exportFormat = {});
    void Remove(TGDFileInfo *obj, bool toTrash);
    void Rename(TGDFileInfo *obj, const QString &newName);
    void SetModifiedDate(TGDFileInfo *obj, const QDateTime &newDate);
    void Move(TGDFileInfo *obj, const QString &parentID);
    TGDFileInfo *Copy(TGDFileInfo *obj, const QString &parentID);

    bool IsSharedToAnyOne(TGDFileInfo *obj);
    QString ShareToAnyOne(TGDFileInfo *obj, bool fullAccess);
    void Unshare(TGDFileInfo *obj);
    QString GetOwnerDisplayName(TGDFileInfo *obj);
    QString GetOwnerEMail(TGDFileInfo *obj);

    // Shared drives as id=name pairs.
    void LoadDrives();
    const QList<QPair<QString, QString>> &SharedDrives() const { return FSharedDrives; }

    QString GetUserID();
    QString GetUserName();
    QString GetUserEMail();
    qint64 GetQuota();
    qint64 GetQuotaUsed();
    qint64 GetQuotaUsedInTrash();
    QString GetRootFolderID();

    const QString &LastAuthorizationURL() const { return FLastAuthorizationURL; }

private:
    // Runs `request` with an access token; on 401 or 403 authorizes again
    // and runs it once more.
    void Renewing(const std::function<void()> &request);
    void Authorize();
    CloudReply TokenRequest(const QByteArray &form);
    // One API request with the token; raises unless the status is accepted.
    CloudReply Api(const QByteArray &method, const QString &url, const QJsonObject *json = nullptr,
                   std::initializer_list<int> accepted = {200});
    QJsonObject ApiObject(const QByteArray &method, const QString &url, const QJsonObject *json = nullptr);
    QString FileUrl(const QString &id) const;
    int ListFiles(TGDFileInfo *&info, const QString &parentID, const QString &query);
    void RefreshRecord(TGDFileInfo *record);
    CloudProgress UploadProgress();
    CloudProgress DownloadProgress();
    void ApplyProxy();
    void LoadUser();
    void LoadQuota();
    QString OwnerField(TGDFileInfo *obj, const QString &field);

    mutable CloudHttp FHTTP;
    CloudFindCache<TGDFileInfo> FFindCache;
    QString FScope;
    QString FAccessToken;
    QString FRefreshToken;
    QString FLastAuthorizationURL;
    QString FProxyServer;
    int FProxyPort = 0;
    QString FUserID, FUserEMail, FUserName;
    qint64 FQuota = 0, FQuotaUsed = 0, FQuotaUsedInTrash = 0;
    QString FRootFolderID;
    QList<QPair<QString, QString>> FSharedDrives;
    QString FApiUrl, FUploadUrl;
};
