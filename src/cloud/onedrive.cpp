// TOneDrive: configuration, authorization with PKCE, the request cycle
// with its one renewal, addressing, and the drive and user getters.
#include "cloud/onedrive.h"

#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/cloudservice.h"
#include "cloud/percentencoding.h"
#include "cloud/pkce.h"
#include "net/proxy.h"

void TOneDrive::ValidateItemName(const QString &name)
{
    if (name.isEmpty())
        throw QvError(QStringLiteral("empty name"));
    for (const QChar c : name) {
        if (QStringLiteral("\"*:<>?/\\|").contains(c))
            throw QvError(QStringLiteral("invalid characters"));
    }
    if (name.endsWith(QLatin1Char('.')))
        throw QvError(QStringLiteral("invalid trailing character"));
}

TOneDrive::TOneDrive() : FLoginUrl(CloudServices::MicrosoftLoginUrl()), FGraphUrl(CloudServices::MicrosoftGraphUrl())
{
    CloudHttpSettings &s = FHTTP.Settings();
    s.ConnectTimeoutMs = 60000;
    s.ReadTimeoutMs = 180000;
    s.MaxRedirects = 2;
}

TOneDrive::~TOneDrive() = default;

void TOneDrive::SetUseAppFolder(bool value)
{
    if (value == FUseAppFolder)
        return;
    FUseAppFolder = value;
    FAccessToken.clear();
    FRefreshToken.clear();
}

QString TOneDrive::Scope() const
{
    return FUseAppFolder ? QStringLiteral("Files.ReadWrite.AppFolder offline_access User.Read Sites.ReadWrite.All")
                         : QStringLiteral("Files.ReadWrite offline_access User.Read Sites.ReadWrite.All");
}

void TOneDrive::SetRefreshToken(const QString &value)
{
    if (value == FRefreshToken)
        return;
    FRefreshToken = value;
    FAccessToken.clear();
}

void TOneDrive::SetLogFileName(const QString &value)
{
    FHTTP.Log().SetFileName(value);
}

void TOneDrive::SetProxyServer(const QString &value)
{
    FProxyServer = value;
    ApplyProxy();
}

void TOneDrive::SetProxyPort(int value)
{
    FProxyPort = value;
    ApplyProxy();
}

void TOneDrive::SetProxyFromOptions(const TProxyOptions &options)
{
    QString error;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(options, &error);
    if (!proxy)
        throw QvError(error);
    FProxyServer = proxy->kind == ProxySetting::None ? QString() : proxy->host;
    FProxyPort = proxy->kind == ProxySetting::None ? 0 : proxy->port;
    ApplyProxy();
}

void TOneDrive::ApplyProxy()
{
    ProxySetting p;
    if (!FProxyServer.trimmed().isEmpty() && FProxyPort != 0) {
        p.kind = ProxySetting::Http;
        p.host = FProxyServer.trimmed();
        p.port = FProxyPort;
    }
    FHTTP.SetProxy(p);
}

void TOneDrive::SetUploadSpeedLimit(qint64 bitsPerSecond)
{
    FUploadSpeedLimit = qMax<qint64>(0, bitsPerSecond);
    FHTTP.Settings().MaxSendBytesPerSecond = FUploadSpeedLimit > 0 ? qMax<qint64>(1, FUploadSpeedLimit / 8) : 0;
}

void TOneDrive::SetDownloadSpeedLimit(qint64 bitsPerSecond)
{
    FDownloadSpeedLimit = qMax<qint64>(0, bitsPerSecond);
    FHTTP.Settings().MaxReceiveBytesPerSecond = FDownloadSpeedLimit > 0 ? qMax<qint64>(1, FDownloadSpeedLimit / 8) : 0;
}

// The request cycle: authorize when there is no access token, send, and on
// 401 or 403 authorize again and resend. `renewed`, when given, is the
// flag of a longer operation whose requests share one renewal.
void TOneDrive::Renewing(const std::function<void()> &request, bool *renewed)
{
    bool own = false;
    bool &flag = renewed ? *renewed : own;
    for (;;) {
        if (FAccessToken.isEmpty())
            Authorize();
        try {
            request();
            return;
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if ((e.Status() != 401 && e.Status() != 403) || flag)
                throw;
            flag = true;
            FAccessToken.clear();
        }
    }
}

CloudReply TOneDrive::TokenRequest(const QByteArray &form)
{
    CloudRequest r;
    r.Url = FLoginUrl + QStringLiteral("/common/oauth2/v2.0/token");
    r.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    r.BodyBytes = form;
    return FHTTP.Send(r);
}

void TOneDrive::Authorize()
{
    FAccessToken.clear();
    if (ClientID.isEmpty())
        throw QvError(CloudServices::MissingCredentialsText(CloudService::OneDrive));
    const QString redirect = RedirectURI.isEmpty() ? CloudServices::RedirectUri(CloudService::OneDrive) : RedirectURI;
    const QByteArray common = "client_id=" + PercentEncode(ClientID) + "&scope=" + PercentEncode(Scope());
    const auto take = [this](const CloudReply &reply) {
        const QJsonObject o = CloudJson::ReadObject(reply.Body, QStringLiteral("the token endpoint"));
        FAccessToken = o.value(QLatin1String("access_token")).toString();
        if (FAccessToken.isEmpty())
            throw QvError(QStringLiteral("The token endpoint of OneDrive sent no access token"));
        const QString refresh = o.value(QLatin1String("refresh_token")).toString();
        if (!refresh.isEmpty())
            FRefreshToken = refresh;
    };

    if (!FRefreshToken.isEmpty()) {
        // A refresh token the service rejects (4xx) leads to a new sign-in;
        // every other failure is reported as it is.
        const CloudReply reply = TokenRequest(common + "&refresh_token=" + PercentEncode(FRefreshToken)
                                              + "&redirect_uri=" + PercentEncode(redirect)
                                              + "&grant_type=refresh_token");
        if (reply.Status == 200) {
            take(reply);
            return;
        }
        if (reply.Status < 400 || reply.Status >= 500)
            CloudHttp::RaiseForStatus(reply, {200});
    }

    const PkcePair pkce = NewPkcePair();
    FCodeVerifier = QString::fromLatin1(pkce.Verifier);
    const QString url = FLoginUrl + QStringLiteral("/common/oauth2/v2.0/authorize?client_id=")
                        + QString::fromLatin1(PercentEncode(ClientID)) + QStringLiteral("&prompt=login&response_type=code")
                        + QStringLiteral("&redirect_uri=") + QString::fromLatin1(PercentEncode(redirect))
                        + QStringLiteral("&response_mode=query&scope=") + QString::fromLatin1(PercentEncode(Scope()))
                        + QStringLiteral("&code_challenge=") + QString::fromLatin1(pkce.Challenge)
                        + QStringLiteral("&code_challenge_method=S256");
    FLastAuthorizationURL = url;
    if (!OnAuthorizationCodeRequest)
        throw QvError(QStringLiteral("Authorization code request event not assigned"));
    const QString code = OnAuthorizationCodeRequest(*this, url);
    if (code == QLatin1String("cancel"))
        throw QvError(QStringLiteral("Authorization cancelled"));
    if (code.isEmpty() || code == QLatin1String("fail"))
        throw QvError(QStringLiteral("Authorization failed"));
    const CloudReply reply = TokenRequest(common + "&code=" + PercentEncode(code) + "&redirect_uri="
                                          + PercentEncode(redirect) + "&grant_type=authorization_code"
                                          + "&code_verifier=" + pkce.Verifier);
    CloudHttp::RaiseForStatus(reply, {200});
    take(reply);
}

CloudProgress TOneDrive::UploadProgress()
{
    if (!OnUploadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) {
        // A fragment reports as part of the whole file.
        if (FResumableUploadTotal > 0) {
            position += FResumableUploadCount;
            total = FResumableUploadTotal;
        }
        OnUploadProgress(*this, position, total, cancel);
        if (cancel)
            FUserCancelled = true;
    };
}

CloudProgress TOneDrive::DownloadProgress()
{
    if (!OnDownloadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) {
        // The JSON replies of an upload session are no download.
        if (FResumableUploadTotal > 0)
            return;
        OnDownloadProgress(*this, position, total, cancel);
        if (cancel)
            FUserCancelled = true;
    };
}

CloudReply TOneDrive::Api(const QByteArray &method, const QString &path, const QJsonObject *json,
                          std::initializer_list<int> accepted, const QList<QByteArray> &extraHeaders)
{
    const QByteArray body = json ? CloudJson::Write(*json) : QByteArray();
    const QString url = path.startsWith(QLatin1String("https://")) ? path : FGraphUrl + QStringLiteral("/v1.0") + path;
    CloudReply result;
    Renewing([&] {
        CloudRequest r;
        r.Method = method;
        r.Url = url;
        r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1()};
        if (json)
            r.Headers << "Content-Type: application/json; charset=UTF-8";
        r.Headers << extraHeaders;
        r.BodyBytes = body;
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, accepted);
        result = reply;
    });
    return result;
}

QJsonObject TOneDrive::ApiObject(const QByteArray &method, const QString &path, const QJsonObject *json,
                                 std::initializer_list<int> accepted)
{
    return CloudJson::ReadObject(Api(method, path, json, accepted).Body, path.section(QLatin1Char('?'), 0, 0));
}

QString TOneDrive::ItemPath(const QString &id, const QString &driveID) const
{
    QString drive = driveID;
    if (drive.isEmpty()) {
        const int bang = id.indexOf(QLatin1Char('!'));
        drive = bang > 0 ? id.left(bang) : QString();
    }
    const QString encoded = QString::fromLatin1(PercentEncode(id));
    // Graph documents the signed-in user's drive as "/me/drive".
    if (drive.isEmpty() || drive == QLatin1String("me"))
        return QStringLiteral("/me/drive/items/") + encoded;
    return QStringLiteral("/drives/") + QString::fromLatin1(PercentEncode(drive)) + QStringLiteral("/items/") + encoded;
}

QString TOneDrive::RootPath(const QString &driveID) const
{
    const QString drive = driveID.isEmpty() ? QStringLiteral("/me/drive")
                                            : QStringLiteral("/drives/") + QString::fromLatin1(PercentEncode(driveID));
    return drive + (FUseAppFolder ? QStringLiteral("/special/approot") : QStringLiteral("/root"));
}

QString TOneDrive::FolderPath(const QString &folderID, const QString &driveID) const
{
    return folderID.isEmpty() ? RootPath(driveID) : ItemPath(folderID, driveID);
}

void TOneDrive::LoadDrive()
{
    const QJsonObject d = ApiObject("GET", QStringLiteral("/me/drive"));
    FDriveID = d.value(QLatin1String("id")).toString();
    const QJsonObject user = d.value(QLatin1String("owner")).toObject().value(QLatin1String("user")).toObject();
    FUserID = user.value(QLatin1String("id")).toString();
    FUserName = user.value(QLatin1String("displayName")).toString();
    const QJsonObject quota = d.value(QLatin1String("quota")).toObject();
    FTotalQuota = CloudJson::ReadInt64(quota.value(QLatin1String("total")));
    FUsedQuota = CloudJson::ReadInt64(quota.value(QLatin1String("used")));
    FRemainingQuota = CloudJson::ReadInt64(quota.value(QLatin1String("remaining")));
}

QString TOneDrive::GetUserID()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FUserID;
}

QString TOneDrive::GetUserName()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FUserName;
}

QString TOneDrive::GetDriveID()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FDriveID;
}

qint64 TOneDrive::GetTotalQuota()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FTotalQuota;
}

qint64 TOneDrive::GetUsedQuota()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FUsedQuota;
}

qint64 TOneDrive::GetRemainingQuota()
{
    if (FUserID.isEmpty())
        LoadDrive();
    return FRemainingQuota;
}

QString TOneDrive::GetAccountEmail()
{
    if (FEmail.isEmpty())
        FEmail = ApiObject("GET", QStringLiteral("/me")).value(QLatin1String("userPrincipalName")).toString();
    return FEmail;
}

QString TOneDrive::GetRootFolderID()
{
    if (FRootFolderID.isEmpty())
        FRootFolderID = ApiObject("GET", QStringLiteral("/me/drive/root?$select=id")).value(QLatin1String("id")).toString();
    return FRootFolderID;
}

QString TOneDrive::GetRootSiteDriveID()
{
    if (FRootSiteDriveID.isEmpty())
        FRootSiteDriveID = ApiObject("GET", QStringLiteral("/sites/root/drive")).value(QLatin1String("id")).toString();
    return FRootSiteDriveID;
}
