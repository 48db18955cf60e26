// TGoogleDrive: configuration, authorization, the request cycle with its
// one renewal, and the account and quota getters.
#include "cloud/googledrive.h"

#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/cloudservice.h"
#include "cloud/percentencoding.h"
#include "net/proxy.h"

#include <QFileInfo>

QString TGoogleDrive::FileScope()
{
    // Google's scope names are its own URLs, whatever host the API is
    // reached at.
    return QStringLiteral("https://www.googleapis.com/auth/drive.file");
}

QString TGoogleDrive::FullScopes()
{
    return QStringLiteral("https://www.googleapis.com/auth/drive https://www.googleapis.com/auth/userinfo.email "
                          "https://www.googleapis.com/auth/userinfo.profile");
}

QString TGoogleDrive::ContentTypeFor(const QString &fileName)
{
    static const QList<QPair<const char *, const char *>> types = {
        {"csv", "text/csv"},
        {"tsv", "text/tab-separated-values"},
        {"tab", "text/tab-separated-values"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"ods", "application/x-vnd.oasis.opendocument.spreadsheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"rtf", "application/rtf"},
        {"sxw", "application/vnd.sun.xml.writer"},
        {"txt", "text/plain"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pdf", "application/pdf"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pps", "application/vnd.ms-powerpoint"},
    };
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString ext = fileName.mid(dot + 1).toLower();
        for (const auto &[e, type] : types) {
            if (ext == QLatin1String(e))
                return QLatin1String(type);
        }
    }
    return QStringLiteral("application/octet-stream");
}

TGoogleDrive::TGoogleDrive()
    : FApiUrl(CloudServices::GoogleApiUrl()), FUploadUrl(CloudServices::GoogleUploadUrl())
{
    CloudHttpSettings &s = FHTTP.Settings();
    s.ConnectTimeoutMs = 60000;
    s.ReadTimeoutMs = 90000;
    s.MaxRedirects = 20;
}

TGoogleDrive::~TGoogleDrive() = default;

void TGoogleDrive::SetScope(const QString &value)
{
    if (value == FScope)
        return;
    FScope = value;
    FRefreshToken.clear();
    FAccessToken.clear();
}

void TGoogleDrive::SetRefreshToken(const QString &value)
{
    if (value == FRefreshToken)
        return;
    FRefreshToken = value;
    FAccessToken.clear();
}

void TGoogleDrive::SetLogFileName(const QString &value)
{
    FHTTP.Log().SetFileName(value);
}

void TGoogleDrive::SetProxyServer(const QString &value)
{
    FProxyServer = value;
    ApplyProxy();
}

void TGoogleDrive::SetProxyPort(int value)
{
    FProxyPort = value;
    ApplyProxy();
}

void TGoogleDrive::SetProxyFromOptions(const TProxyOptions &options)
{
    QString error;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(options, &error);
    if (!proxy)
        throw QvError(error);
    FProxyServer = proxy->kind == ProxySetting::None ? QString() : proxy->host;
    FProxyPort = proxy->kind == ProxySetting::None ? 0 : proxy->port;
    ApplyProxy();
}

void TGoogleDrive::ApplyProxy()
{
    ProxySetting p;
    if (!FProxyServer.trimmed().isEmpty() && FProxyPort != 0) {
        p.kind = ProxySetting::Http;
        p.host = FProxyServer.trimmed();
        p.port = FProxyPort;
    }
    FHTTP.SetProxy(p);
}

QString TGoogleDrive::RedirectURI() const
{
    return QStringLiteral("http://localhost:") + QString::number(LoopbackPort);
}

// The request cycle: authorize when there is no access token, send, and on
// 401 or 403 authorize again and resend, once per call.
void TGoogleDrive::Renewing(const std::function<void()> &request)
{
    bool renewed = false;
    for (;;) {
        if (FAccessToken.isEmpty())
            Authorize();
        try {
            request();
            return;
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if ((e.Status() != 401 && e.Status() != 403) || renewed)
                throw;
            renewed = true;
            FAccessToken.clear();
        }
    }
}

CloudReply TGoogleDrive::TokenRequest(const QByteArray &form)
{
    CloudRequest r;
    r.Url = CloudServices::GoogleTokenUrl();
    r.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    r.BodyBytes = form;
    return FHTTP.Send(r);
}

void TGoogleDrive::Authorize()
{
    FAccessToken.clear();
    if (ClientID.isEmpty())
        throw QvError(CloudServices::MissingCredentialsText(CloudService::GoogleDrive));
    const QByteArray client = "client_id=" + PercentEncode(ClientID) + "&client_secret=" + PercentEncode(ClientSecret);
    const auto take = [this](const CloudReply &reply) {
        const QJsonObject o = CloudJson::ReadObject(reply.Body, QStringLiteral("the token endpoint"));
        FAccessToken = o.value(QLatin1String("access_token")).toString();
        if (FAccessToken.isEmpty())
            throw QvError(QStringLiteral("The token endpoint of Google Drive sent no access token"));
        const QString refresh = o.value(QLatin1String("refresh_token")).toString();
        if (!refresh.isEmpty())
            FRefreshToken = refresh;
    };

    if (!FRefreshToken.isEmpty()) {
        // A refresh token the service rejects (4xx) leads to a new sign-in;
        // an unreachable or failing service is reported as it is, so that a
        // passing fault never asks the user to sign in again.
        const CloudReply reply =
            TokenRequest(client + "&refresh_token=" + PercentEncode(FRefreshToken) + "&grant_type=refresh_token");
        if (reply.Status == 200) {
            take(reply);
            return;
        }
        if (reply.Status < 400 || reply.Status >= 500)
            CloudHttp::RaiseForStatus(reply, {200});
    }

    const QString scope = FScope.isEmpty() ? FullScopes() : FScope;
    const QString redirect = RedirectURI();
    const QString url = CloudServices::GoogleAccountsUrl() + QStringLiteral("/o/oauth2/v2/auth?client_id=")
                        + QString::fromLatin1(PercentEncode(ClientID)) + QStringLiteral("&redirect_uri=") + redirect
                        + QStringLiteral("&scope=") + QString::fromLatin1(PercentEncode(scope, SpaceEncoding::Plus))
                        + QStringLiteral("&response_type=code");
    FLastAuthorizationURL = url;
    if (!OnAuthorizationCodeRequest)
        throw QvError(QStringLiteral("Authorization code request event not assigned"));
    const QString code = OnAuthorizationCodeRequest(*this, url);
    if (code == QLatin1String("cancel"))
        throw QvError(QStringLiteral("Authorization cancelled"));
    if (code.isEmpty() || code == QLatin1String("fail"))
        throw QvError(QStringLiteral("Authorization failed"));
    const CloudReply reply = TokenRequest(client + "&code=" + PercentEncode(code) + "&redirect_uri="
                                          + PercentEncode(redirect) + "&grant_type=authorization_code");
    CloudHttp::RaiseForStatus(reply, {200});
    take(reply);
}

CloudProgress TGoogleDrive::UploadProgress()
{
    if (!OnUploadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) { OnUploadProgress(*this, position, total, cancel); };
}

CloudProgress TGoogleDrive::DownloadProgress()
{
    if (!OnDownloadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) { OnDownloadProgress(*this, position, total, cancel); };
}

CloudReply TGoogleDrive::Api(const QByteArray &method, const QString &url, const QJsonObject *json,
                             std::initializer_list<int> accepted)
{
    const QByteArray body = json ? CloudJson::Write(*json) : QByteArray();
    CloudReply result;
    Renewing([&] {
        CloudRequest r;
        r.Method = method;
        r.Url = url;
        r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1()};
        r.Headers << (json ? QByteArray("Content-Type: application/json; charset=UTF-8")
                           : QByteArray("Content-Type: application/x-www-form-urlencoded"));
        r.BodyBytes = body;
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, accepted);
        result = reply;
    });
    return result;
}

QJsonObject TGoogleDrive::ApiObject(const QByteArray &method, const QString &url, const QJsonObject *json)
{
    return CloudJson::ReadObject(Api(method, url, json).Body, url.section(QLatin1Char('?'), 0, 0));
}

void TGoogleDrive::LoadUser()
{
    const QJsonObject o = ApiObject("GET", FApiUrl + QStringLiteral("/oauth2/v1/userinfo"));
    FUserID = o.value(QLatin1String("id")).toString();
    FUserName = o.value(QLatin1String("name")).toString();
    FUserEMail = o.value(QLatin1String("email")).toString();
}

QString TGoogleDrive::GetUserID()
{
    if (FUserID.isEmpty())
        LoadUser();
    return FUserID;
}

QString TGoogleDrive::GetUserName()
{
    if (FUserName.isEmpty())
        LoadUser();
    return FUserName;
}

QString TGoogleDrive::GetUserEMail()
{
    if (FUserEMail.isEmpty())
        LoadUser();
    return FUserEMail;
}

void TGoogleDrive::LoadQuota()
{
    const QJsonObject about = ApiObject("GET", FApiUrl + QStringLiteral("/drive/v3/about?fields=storageQuota/limit,"
                                                                        "storageQuota/usageInDrive,storageQuota/usageInDriveTrash"));
    const QJsonObject q = about.value(QLatin1String("storageQuota")).toObject();
    FQuota = CloudJson::ReadInt64(q.value(QLatin1String("limit")));
    FQuotaUsed = CloudJson::ReadInt64(q.value(QLatin1String("usageInDrive")));
    FQuotaUsedInTrash = CloudJson::ReadInt64(q.value(QLatin1String("usageInDriveTrash")));
    const QJsonObject root = ApiObject("GET", FApiUrl + QStringLiteral("/drive/v3/files/root?fields=id"));
    FRootFolderID = root.value(QLatin1String("id")).toString();
}

qint64 TGoogleDrive::GetQuota()
{
    if (FQuota == 0)
        LoadQuota();
    return FQuota;
}

qint64 TGoogleDrive::GetQuotaUsed()
{
    if (FQuota == 0)
        LoadQuota();
    return FQuotaUsed;
}

qint64 TGoogleDrive::GetQuotaUsedInTrash()
{
    if (FQuota == 0)
        LoadQuota();
    return FQuotaUsedInTrash;
}

QString TGoogleDrive::GetRootFolderID()
{
    // The alias works everywhere an id does.
    return QStringLiteral("root");
}
