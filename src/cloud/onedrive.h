#pragma once
// TOneDrive: the client of the Microsoft Graph v1.0 drive API. Items are
// addressed by drive and item id, new files by their path under the parent
// ("items/{parent}:/{name}:"); the root is the whole drive or the
// application's own folder. Large files go up in an upload session in
// fragments (multiples of 327,680 bytes) that resumes where the service
// says it stands; copies complete asynchronously behind a monitor URL;
// downloads follow the service's redirection to a pre-authorized URL.
//
// Errors (clouderrors.h): every operation raises on failure.
//   - a 401 or 403 reply renews the access token once per call (an upload
//     session or a copy shares the one renewal over all its requests);
//   - CloudThrottleError for 429/503 with a wait; it never renews;
//   - CloudCancelledError ("Cancelled") after a progress handler cancelled;
//   - the name checks "empty name", "invalid characters", "invalid trailing
//     character", the size and fragment checks, "Failed" for a copy or move
//     the service could not complete;
//   - the authorization errors and the token endpoint's status error.
// Not thread-safe: one thread uses a client at a time.
#include "cloud/cloudhttp.h"
#include "cloud/odfileinfo.h"
#include "options/options.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;
class TOneDrive;

// Asked for an authorization code: the handler lets the user open the URL
// and returns the code of the redirect, "cancel" or "fail".
using TODCodeRequestEvent = std::function<QString(TOneDrive &sender, const QString &webAuthorizationUrl)>;
using TODTransferProgressEvent = std::function<void(TOneDrive &sender, qint64 position, qint64 total, bool &cancel)>;

enum TODThumbSize { tsLarge, tsMedium, tsSmall };

struct TODThumbnailInfo {
    TODThumbSize Size = tsLarge;
    int Width = 0;
    int Height = 0;
    QString URL;
};
using TODThumbnailInfoArr = QList<TODThumbnailInfo>;

class TOneDrive {
public:
    // Simple uploads above this size are refused.
    static constexpr qint64 kMaxSimpleUpload = 4194304;
    static constexpr qint64 kFragmentUnit = 327680;
    static constexpr qint64 kMaxFragment = 62914560;
    // The fragment size the jobs upload with (30 x 327,680).
    static constexpr qint64 kJobFragmentSize = 9830400;

    // Raises "empty name", "invalid characters" or "invalid trailing
    // character" for a name OneDrive does not take.
    static void ValidateItemName(const QString &name);

    TOneDrive();
    ~TOneDrive();
    TOneDrive(const TOneDrive &) = delete;
    TOneDrive &operator=(const TOneDrive &) = delete;

    QString ClientID;
    // The loopback redirect of the sign-in ("http://localhost:8890" in the
    // program); the browser and PKCE replace the embedded sign-in window.
    QString RedirectURI;
    TODCodeRequestEvent OnAuthorizationCodeRequest;
    TODTransferProgressEvent OnUploadProgress;
    TODTransferProgressEvent OnDownloadProgress;

    // A different value drops both tokens: the grant's scope depends on it.
    void SetUseAppFolder(bool value);
    bool UseAppFolder() const { return FUseAppFolder; }
    QString Scope() const;
    void SetRefreshToken(const QString &value);
    const QString &RefreshToken() const { return FRefreshToken; }
    const QString &AccessToken() const { return FAccessToken; }
    void SetLogFileName(const QString &value);
    void SetProxyServer(const QString &value);
    void SetProxyPort(int value);
    void SetProxyFromOptions(const TProxyOptions &options);
    // Bits per second; 0 is unlimited.
    void SetUploadSpeedLimit(qint64 bitsPerSecond);
    void SetDownloadSpeedLimit(qint64 bitsPerSecond);
    qint64 UploadSpeedLimit() const { return FUploadSpeedLimit; }
    qint64 DownloadSpeedLimit() const { return FDownloadSpeedLimit; }
    CloudHttp &HTTP() { return FHTTP; }

    // Listings: every page, one sorted list; 0 with `info` at the first
    // record, -1 and null when empty. An empty folder id lists the root.
    int FindFirst(TODFileInfo *&info, const QString &folderID, const QString &driveID = {});
    int FindFirst(TODFileInfo *&info, TODFileInfo *folderInfo);
    int FindFirstSharedWithMe(TODFileInfo *&info);
    int FindByText(TODFileInfo *&info, const QString &searchText, const QString &driveID = {});
    int FindByID(TODFileInfo *&info, const QString &itemID, const QString &driveID = {});
    int FindNext(TODFileInfo *&info);
    void FindClose(TODFileInfo *info);
    void ClearFindCache();

    TODFileInfo *CreateFolder(const QString &newFolderName, const QString &parentID, const QString &driveID = {});
    TODFileInfo *CreateFolder(const QString &newFolderName, TODFileInfo *parentInfo);

    // Null times set nothing. `stream` is read from its start.
    TODFileInfo *Upload(QIODevice *stream, const QString &fileName, const QString &parentID,
                        const QDateTime &localCreated = {}, const QDateTime &localModified = {},
                        const QString &driveID = {});
    TODFileInfo *Upload(QIODevice *stream, const QString &fileName, TODFileInfo *parentInfo,
                        const QDateTime &localCreated = {}, const QDateTime &localModified = {});
    void Update(QIODevice *stream, TODFileInfo *fileInfo, const QDateTime &localCreated = {},
                const QDateTime &localModified = {});
    TODFileInfo *UploadResumable(QIODevice *stream, const QString &fileName, qint64 fragmentSize,
                                 const QString &parentID, const QDateTime &localCreated = {},
                                 const QDateTime &localModified = {}, const QString &driveID = {});
    TODFileInfo *UploadResumable(QIODevice *stream, const QString &fileName, qint64 fragmentSize,
                                 TODFileInfo *parentInfo, const QDateTime &localCreated = {},
                                 const QDateTime &localModified = {});
    void UpdateResumable(QIODevice *stream, TODFileInfo *fileInfo, qint64 fragmentSize,
                         const QDateTime &localCreated = {}, const QDateTime &localModified = {});
    // The open sessions: upload URL and target key (parent + "/" + name, or
    // the item id of an update).
    const QList<QPair<QString, QString>> &ResumableUploads() const { return FResumableUploads; }

    // The whole file when both are 0; else bytes rangeStart..rangeEnd
    // (rangeEnd -1: to the end).
    void Download(TODFileInfo *dFile, QIODevice *stream, qint64 rangeStart = 0, qint64 rangeEnd = 0);
    void Download(const QString &id, QIODevice *stream, qint64 rangeStart = 0, qint64 rangeEnd = 0,
                  const QString &driveID = {});

    void Delete(TODFileInfo *obj);
    void Delete(const QString &id, const QString &driveID = {});
    void Rename(TODFileInfo *obj, const QString &newName);
    void Move(TODFileInfo *obj, const QString &parentID, const QString &driveID = {});
    void Move(TODFileInfo *obj, TODFileInfo *parentInfo);
    TODFileInfo *Copy(TODFileInfo *obj, const QString &parentID, const QString &driveID = {});
    TODFileInfo *Copy(TODFileInfo *obj, TODFileInfo *parentInfo);
    QString Share(TODFileInfo *obj, bool fullAccess);
    TODThumbnailInfoArr GetThumbnailInfo(const QString &id, const QString &driveID = {});
    void GetThumbnail(const TODThumbnailInfo &thumbnail, QIODevice *stream);
    void SetFileSystemTimes(TODFileInfo *record, const QDateTime &localModified, const QDateTime &localCreated);

    QString GetUserID();
    QString GetUserName();
    QString GetAccountEmail();
    QString GetDriveID();
    qint64 GetTotalQuota();
    qint64 GetUsedQuota();
    qint64 GetRemainingQuota();
    QString GetRootFolderID();
    QString GetRootSiteDriveID();

    const QString &LastAuthorizationURL() const { return FLastAuthorizationURL; }

private:
    void Renewing(const std::function<void()> &request, bool *renewed = nullptr);
    void Authorize();
    CloudReply TokenRequest(const QByteArray &form);
    CloudReply Api(const QByteArray &method, const QString &path, const QJsonObject *json = nullptr,
                   std::initializer_list<int> accepted = {200}, const QList<QByteArray> &extraHeaders = {});
    QJsonObject ApiObject(const QByteArray &method, const QString &path, const QJsonObject *json = nullptr,
                          std::initializer_list<int> accepted = {200});
    QString ItemPath(const QString &id, const QString &driveID) const;
    QString RootPath(const QString &driveID) const;
    // The folder: the item when given, else the root.
    QString FolderPath(const QString &folderID, const QString &driveID) const;
    int ListItems(TODFileInfo *&info, const QString &firstPath);
    TODFileInfo *SimplePut(QIODevice *stream, const QString &path, TODFileInfo *into);
    TODFileInfo *Resumable(QIODevice *stream, qint64 fragmentSize, const QString &createPath, const QString &name,
                           const QString &key, TODFileInfo *into);
    void DownloadFrom(const QString &contentPath, QIODevice *stream, qint64 rangeStart, qint64 rangeEnd);
    QJsonObject FollowMonitor(const CloudReply &first, const QString &driveID);
    QJsonObject RelocationBody(const QString &parentID, const QString &driveID, bool copy);
    void ForgetSession(const QString &url);
    CloudProgress UploadProgress();
    CloudProgress DownloadProgress();
    void ApplyProxy();
    void LoadDrive();

    mutable CloudHttp FHTTP;
    CloudFindCache<TODFileInfo> FFindCache;
    bool FUseAppFolder = false;
    QString FAccessToken;
    QString FRefreshToken;
    QString FCodeVerifier;
    QString FLastAuthorizationURL;
    QString FProxyServer;
    int FProxyPort = 0;
    qint64 FUploadSpeedLimit = 0;
    qint64 FDownloadSpeedLimit = 0;
    QString FUserID, FUserName, FEmail, FDriveID, FRootFolderID, FRootSiteDriveID;
    qint64 FTotalQuota = 0, FUsedQuota = 0, FRemainingQuota = 0;
    qint64 FResumableUploadCount = 0;
    qint64 FResumableUploadTotal = 0;
    QList<QPair<QString, QString>> FResumableUploads;
    bool FUserCancelled = false;
    QString FLoginUrl, FGraphUrl;
};
