#pragma once
// TDropbox: the client of the Dropbox API v2. Items are addressed by path
// ("/" + names joined by "/"); metadata calls go to the RPC endpoint, file
// bodies to the content endpoint; large files go up in an upload session
// that resumes where the service says it stands.
//
// Errors (clouderrors.h): every operation raises on failure.
//   - a 409 reply of an operation that issues its own request raises a
//     plain QvError whose message is the reply's "error_summary" (or the
//     whole body); the upload-session calls and the batches raise the
//     CloudHttpStatusError instead, so that callers can read the reply;
//   - a 401 renews the access token once per call (a refresh grant) and
//     retries; a second 401 in the same call raises CloudHttpStatusError;
//   - CloudThrottleError for 429/503 with a wait; it never renews the token;
//   - CloudCancelledError ("Cancelled") after a progress handler cancelled;
//   - the authorization errors: "Authorization cancelled", "Authorization
//     failed", the token endpoint's CloudHttpStatusError, and the missing
//     credentials text (cloudservice.h).
// Not thread-safe: one thread uses a client at a time; every handler is
// called on that thread.
#include "cloud/cloudhttp.h"
#include "cloud/dfileinfo.h"
#include "options/options.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;
class TDropbox;

enum TDProxyType { dptNone, dptHTTP, dptSocks4, dptSocks5 };

// Asked for an authorization code: the handler lets the user open
// `webAuthorizationUrl` and returns the code the redirect carried, "cancel"
// when the user gave up, or "fail" when the redirect had no code.
using TDCodeRequestEvent = std::function<QString(TDropbox &sender, const QString &webAuthorizationUrl)>;
// Transfer progress: bytes done and in all; setting `cancel` stops the
// transfer and the operation raises "Cancelled".
using TDTransferProgressEvent = std::function<void(TDropbox &sender, qint64 position, qint64 total, bool &cancel)>;

// A from/to pair of the batch relocations.
struct TDRelocationPath {
    QString FromPath;
    QString ToPath;
};

// One file of UploadSessionFinishBatch: a closed session, its length and
// the target path.
struct TDSessionCommit {
    QString SessionID;
    qint64 Offset = 0;
    QString Path;
};

class TDropbox {
public:
    // Chunks and single uploads of this size or more are refused.
    static constexpr qint64 kMaxRequestBytes = 157286400; // 150 MiB
    // The chunk size the jobs upload with.
    static constexpr qint64 kJobChunkSize = 4194304;
    static QString DefaultScopes();
    // The scopes the jobs and the tools ask for.
    static QString FilesScopes();

    TDropbox();
    ~TDropbox();
    TDropbox(const TDropbox &) = delete;
    TDropbox &operator=(const TDropbox &) = delete;

    // Configuration.
    QString ClientID, ClientSecret;
    QString Scopes;
    // Empty: no PKCE and no redirect (the code is shown to the user);
    // the tools set the loopback redirect "http://127.0.0.1:8887".
    QString RedirectURI;
    TDCodeRequestEvent OnAuthorizationCodeRequest;
    TDTransferProgressEvent OnUploadProgress;
    TDTransferProgressEvent OnDownloadProgress;

    // A different value clears the access token (the next request
    // authorizes again); an equal one changes nothing.
    void SetRefreshToken(const QString &value);
    const QString &RefreshToken() const { return FRefreshToken; }
    const QString &AccessToken() const { return FAccessToken; }
    void SetLogFileName(const QString &value);
    QString LogFileName() const { return FHTTP.Log().FileName(); }
    void SetProxyType(TDProxyType value);
    void SetProxyServer(const QString &value);
    void SetProxyPort(int value);
    void SetProxyUsername(const QString &value);
    void SetProxyPassword(const QString &value);
    // The global proxy options as every caller applies them: HTTP, SOCKS 4
    // or SOCKS 5 by PrType, or none when not enabled. A port text that is
    // not a number raises the conversion error here, before any request.
    void SetProxyFromOptions(const TProxyOptions &options);
    CloudHttp &HTTP() { return FHTTP; }

    // Listings and the find cache. FindFirst of "/" lists the root; a path
    // without a leading "/" gets one. 0 with `info` at the first record, or
    // -1 and null when empty.
    int FindFirst(TDFileInfo *&info, const QString &path);
    int FindByText(TDFileInfo *&info, const QString &searchText);
    int FindNext(TDFileInfo *&info);
    void FindClose(TDFileInfo *info);
    void ClearFindCache();

    // Operations returning a new record (held by the cache).
    TDFileInfo *GetByPathName(const QString &pathName);
    TDFileInfo *CreateFolder(const QString &path);
    void Delete(TDFileInfo *obj);
    TDFileInfo *DeleteByPathName(const QString &pathName);
    void Rename(TDFileInfo *obj, const QString &newName);
    TDFileInfo *RenameByPathName(const QString &pathName, const QString &newName);
    void Move(TDFileInfo *obj, const QString &folderPath);
    TDFileInfo *MoveByPathName(const QString &pathName, const QString &folderPath);
    void Copy(TDFileInfo *obj, const QString &folderPath);
    TDFileInfo *CopyByPathName(const QString &pathName, const QString &folderPath);

    // Batches return at once: a list of the results when the service
    // finished the batch, or null with `jobID` set; poll the check with it
    // until it returns a list (null while the job runs).
    TDFileInfoList *MoveBatch(const QList<TDRelocationPath> &paths, QString &jobID, bool allowSharedFolder,
                              bool autoRename, bool allowOwnershipTransfer);
    TDFileInfoList *MoveBatchCheck(const QString &jobID);
    TDFileInfoList *CopyBatch(const QList<TDRelocationPath> &paths, QString &jobID, bool allowSharedFolder,
                              bool autoRename, bool allowOwnershipTransfer);
    TDFileInfoList *CopyBatchCheck(const QString &jobID);
    TDFileInfoList *DeleteBatch(const QStringList &paths, QString &jobID);
    TDFileInfoList *DeleteBatchCheck(const QString &jobID);

    // A shared link's URL.
    QString Share(TDFileInfo *dFile, bool shortURL);

    // Every change since `cursor` (everything when empty) into DeltaItems;
    // returns the new cursor.
    QString GetDelta(const QString &cursor);
    int DeltaCount() const { return int(FDeltaList.Items.size()); }
    TDFileInfo *GetDeltaItem(int index) const;

    // Uploads. `stream` is read from its start; its position is changed.
    // A valid `clientModified` (UTC, whole seconds kept) is sent as the
    // file's own modification time ("client_modified"), which downloads
    // give back.
    TDFileInfo *Upload(QIODevice *stream, const QString &pathName, const QDateTime &clientModified = {});
    TDFileInfo *UploadInSession(QIODevice *stream, const QString &pathName, qint64 chunkSize,
                                const QDateTime &clientModified = {});
    QString UploadSessionStart(QIODevice *contentStream, bool close);
    void UploadSessionAppend(const QString &sessionID, qint64 offset, QIODevice *contentStream, bool close);
    // `mode` "add", "overwrite", or "update" with the revision it replaces.
    TDFileInfo *UploadSessionFinish(const QString &sessionID, qint64 offset, const QString &path,
                                    QIODevice *contentStream, const QString &mode, bool autoRename, bool mute,
                                    const QString &updateRevision = {}, const QDateTime &clientModified = {});
    TDFileInfoList *UploadSessionFinishBatch(const QList<TDSessionCommit> &entries, QString &jobID,
                                             const QString &mode, bool autoRename, bool mute);
    TDFileInfoList *UploadSessionFinishBatchCheck(const QString &jobID);
    // The open sessions: session id and target path.
    const QList<QPair<QString, QString>> &SessionUploads() const { return FSessionUploads; }

    // Downloads into `stream` (emptied first); returns the file's metadata
    // as the service sent it ("Dropbox-API-Result").
    QString DownloadByPathName(const QString &pathName, QIODevice *stream);
    QString Download(TDFileInfo *dFile, QIODevice *stream);

    // The account, loaded by the first getter.
    QString GetAccountID();
    QString GetDisplayName();
    QString GetGivenName();
    QString GetSurname();
    QString GetFamiliarName();
    QString GetEMail();
    QString GetCountry();
    QString GetLocale();
    QString GetAccountType();
    bool GetIsPaired();
    QString GetReferralLink();
    QString GetTeamID();
    QString GetTeamName();
    qint64 GetUsed();
    qint64 GetUsedByTeam();
    qint64 GetAllocated();

    // The authorization URL of the last interactive authorization (for
    // tests and the command line).
    const QString &LastAuthorizationURL() const { return FLastAuthorizationURL; }

private:
    template <typename F>
    auto Renewing(F &&request) -> decltype(request());
    void Authorize();
    QJsonObject TokenRequest(const QByteArray &form);
    QByteArray Rpc(const QString &command, const QByteArray &body);
    // An RPC whose 409 becomes the error summary.
    QJsonObject RpcObject(const QString &command, const QJsonObject &args);
    QByteArray ContentUpload(const QString &command, const QJsonObject &args, QIODevice *stream, qint64 size);
    QByteArray ContentDownload(const QString &command, const QJsonObject &args, QIODevice *sink, QString *result);
    QList<QByteArray> AuthHeaders() const;
    CloudProgress UploadProgress();
    CloudProgress DownloadProgress();
    void ApplyProxy();
    void LoadAccount();
    void LoadSpaceUsage();
    TDFileInfo *NewRecord(const QJsonObject &metadata);
    int ListPages(TDFileInfo *&info, const QString &first, const QJsonObject &args, const QString &next,
                  const char *entriesKey);
    TDFileInfoList *BatchResult(const QJsonObject &reply, QString *jobID, bool deleted);
    TDFileInfo *Relocate(const char *command, const QString &from, const QString &to);
    TDFileInfo *UploadSessionStep(QIODevice *stream, qint64 offset, qint64 size, QString &sessionID,
                                  const QString &pathName, qint64 chunkSize);

    mutable CloudHttp FHTTP;
    CloudFindCache<TDFileInfo> FFindCache;
    TDFileInfoList FDeltaList;
    QString FAccessToken;
    QString FRefreshToken;
    QString FCodeVerifier;
    QString FCodeChallenge;
    QString FLastAuthorizationURL;
    TDProxyType FProxyType = dptNone;
    QString FProxyServer;
    int FProxyPort = 0;
    QString FProxyUsername;
    QString FProxyPassword;
    qint64 FSessionUploadCount = 0;
    qint64 FSessionUploadTotal = 0;
    QList<QPair<QString, QString>> FSessionUploads;
    bool FUserCancelled = false;
    // The account.
    QString FRefLink, FDispName, FGivenName, FSurname, FFamiliarName, FAccountID, FCountry, FLocale, FAccountType,
        FEMail, FTeamID, FTeamName;
    bool FIsPaired = false;
    qint64 FUsed = 0, FUsedByTeam = 0, FAllocated = 0;
    QString FApiUrl, FContentUrl, FAuthUrl;
};
