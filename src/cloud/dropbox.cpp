// TDropbox: configuration, authorization and the three kinds of request
// (RPC, content upload, content download) with the renew-once cycle.
#include "cloud/dropbox.h"

#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/cloudservice.h"
#include "cloud/percentencoding.h"
#include "cloud/pkce.h"
#include "net/proxy.h"

#include <QBuffer>
#include <QFileDevice>
#include <QJsonDocument>

QString TDropbox::DefaultScopes()
{
    return QStringLiteral("account_info.read files.metadata.write files.metadata.read files.content.write "
                          "files.content.read sharing.write sharing.read");
}

QString TDropbox::FilesScopes()
{
    return QStringLiteral("files.metadata.write files.metadata.read files.content.write files.content.read");
}

TDropbox::TDropbox()
    : Scopes(DefaultScopes()), FApiUrl(CloudServices::DropboxApiUrl()),
      FContentUrl(CloudServices::DropboxContentUrl()), FAuthUrl(CloudServices::DropboxAuthUrl())
{
    CloudHttpSettings &s = FHTTP.Settings();
    s.ConnectTimeoutMs = 15000;
    s.ReadTimeoutMs = 30000;
    s.MaxRedirects = 2;
}

TDropbox::~TDropbox() = default;

void TDropbox::SetRefreshToken(const QString &value)
{
    if (value == FRefreshToken)
        return;
    FRefreshToken = value;
    FAccessToken.clear();
}

void TDropbox::SetLogFileName(const QString &value)
{
    FHTTP.Log().SetFileName(value);
}

void TDropbox::SetProxyType(TDProxyType value)
{
    FProxyType = value;
    ApplyProxy();
}

void TDropbox::SetProxyServer(const QString &value)
{
    FProxyServer = value;
    ApplyProxy();
}

void TDropbox::SetProxyPort(int value)
{
    FProxyPort = value;
    ApplyProxy();
}

void TDropbox::SetProxyUsername(const QString &value)
{
    FProxyUsername = value;
    ApplyProxy();
}

void TDropbox::SetProxyPassword(const QString &value)
{
    FProxyPassword = value;
    ApplyProxy();
}

void TDropbox::SetProxyFromOptions(const TProxyOptions &options)
{
    QString error;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(options, &error);
    if (!proxy)
        throw QvError(error);
    static const TDProxyType types[] = {dptNone, dptHTTP, dptSocks4, dptSocks5};
    FProxyType = types[proxy->kind];
    FProxyServer = proxy->host;
    FProxyPort = proxy->port;
    FProxyUsername = proxy->username;
    FProxyPassword = proxy->password;
    ApplyProxy();
}

void TDropbox::ApplyProxy()
{
    ProxySetting p;
    if (FProxyType != dptNone && !FProxyServer.trimmed().isEmpty() && FProxyPort != 0) {
        p.kind = FProxyType == dptHTTP ? ProxySetting::Http
                 : FProxyType == dptSocks4 ? ProxySetting::Socks4
                                           : ProxySetting::Socks5;
        p.host = FProxyServer.trimmed();
        p.port = FProxyPort;
        p.username = FProxyUsername;
        p.password = FProxyPassword;
    }
    FHTTP.SetProxy(p);
}

// The request cycle: authorize when there is no access token, send, and
// on 401 authorize again and resend, once per call.
template <typename F>
auto TDropbox::Renewing(F &&request) -> decltype(request())
{
    bool renewed = false;
    for (;;) {
        if (FAccessToken.isEmpty())
            Authorize();
        try {
            return request();
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if (e.Status() != 401 || renewed)
                throw;
            renewed = true;
            FAccessToken.clear();
        }
    }
}

QJsonObject TDropbox::TokenRequest(const QByteArray &form)
{
    CloudRequest r;
    r.Url = FApiUrl + QStringLiteral("/oauth2/token");
    r.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    r.BodyBytes = form;
    const CloudReply reply = FHTTP.Send(r);
    CloudHttp::RaiseForStatus(reply, {200});
    return CloudJson::ReadObject(reply.Body, QStringLiteral("the token endpoint"));
}

void TDropbox::Authorize()
{
    FAccessToken.clear();
    if (ClientID.isEmpty())
        throw QvError(CloudServices::MissingCredentialsText(CloudService::Dropbox));
    const QByteArray client =
        "client_id=" + PercentEncode(ClientID) + "&client_secret=" + PercentEncode(ClientSecret);
    if (!FRefreshToken.isEmpty()) {
        const QJsonObject reply =
            TokenRequest(client + "&refresh_token=" + PercentEncode(FRefreshToken) + "&grant_type=refresh_token");
        FAccessToken = reply.value(QLatin1String("access_token")).toString();
        if (FAccessToken.isEmpty())
            throw QvError(QStringLiteral("The token endpoint of Dropbox sent no access token"));
        return;
    }

    QString url = FAuthUrl + QStringLiteral("/oauth2/authorize?client_id=") + QString::fromLatin1(PercentEncode(ClientID))
                  + QStringLiteral("&response_type=code");
    FCodeVerifier.clear();
    FCodeChallenge.clear();
    if (!RedirectURI.isEmpty()) {
        const PkcePair pkce = NewPkcePair();
        FCodeVerifier = QString::fromLatin1(pkce.Verifier);
        FCodeChallenge = QString::fromLatin1(pkce.Challenge);
        url += QStringLiteral("&redirect_uri=") + QString::fromLatin1(PercentEncode(RedirectURI))
               + QStringLiteral("&code_challenge=") + FCodeChallenge + QStringLiteral("&code_challenge_method=S256");
    }
    url += QStringLiteral("&token_access_type=offline");
    if (!Scopes.isEmpty())
        url += QStringLiteral("&scope=") + QString::fromLatin1(PercentEncode(Scopes));
    FLastAuthorizationURL = url;

    if (!OnAuthorizationCodeRequest)
        throw QvError(QStringLiteral("Authorization code request event not assigned"));
    const QString code = OnAuthorizationCodeRequest(*this, url);
    if (code == QLatin1String("cancel"))
        throw QvError(QStringLiteral("Authorization cancelled"));
    if (code.isEmpty() || code == QLatin1String("fail"))
        throw QvError(QStringLiteral("Authorization failed"));

    QByteArray form = client + "&code=" + PercentEncode(code) + "&grant_type=authorization_code";
    if (!FCodeChallenge.isEmpty() && !FCodeVerifier.isEmpty() && !RedirectURI.isEmpty())
        form += "&code_verifier=" + FCodeVerifier.toLatin1() + "&redirect_uri=" + PercentEncode(RedirectURI);
    const QJsonObject reply = TokenRequest(form);
    FAccessToken = reply.value(QLatin1String("access_token")).toString();
    if (FAccessToken.isEmpty())
        throw QvError(QStringLiteral("The token endpoint of Dropbox sent no access token"));
    const QString refresh = reply.value(QLatin1String("refresh_token")).toString();
    if (!refresh.isEmpty())
        FRefreshToken = refresh;
}

QList<QByteArray> TDropbox::AuthHeaders() const
{
    return {"Authorization: Bearer " + FAccessToken.toLatin1()};
}

CloudProgress TDropbox::UploadProgress()
{
    if (!OnUploadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) {
        // A chunk of a session reports as part of the whole file.
        if (FSessionUploadTotal > 0) {
            position += FSessionUploadCount;
            total = FSessionUploadTotal;
        }
        OnUploadProgress(*this, position, total, cancel);
        if (cancel)
            FUserCancelled = true;
    };
}

CloudProgress TDropbox::DownloadProgress()
{
    if (!OnDownloadProgress)
        return {};
    return [this](qint64 position, qint64 total, bool &cancel) {
        // The JSON replies of an upload session are no download.
        if (FSessionUploadTotal > 0)
            return;
        OnDownloadProgress(*this, position, total, cancel);
        if (cancel)
            FUserCancelled = true;
    };
}

QByteArray TDropbox::Rpc(const QString &command, const QByteArray &body)
{
    return Renewing([&] {
        CloudRequest r;
        r.Url = FApiUrl + QStringLiteral("/2") + command;
        r.Headers = AuthHeaders();
        r.Headers << "Content-Type: application/json; charset=utf-8";
        r.BodyBytes = body;
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200, 201});
        return reply.Body;
    });
}

namespace {
// A 409 as the service explains it: its "error_summary", or the whole body.
[[noreturn]] void RaiseConflict(const CloudHttpStatusError &e)
{
    const QJsonDocument doc = QJsonDocument::fromJson(e.Body());
    const QString summary = doc.object().value(QLatin1String("error_summary")).toString();
    throw QvError(summary.isEmpty() ? QString::fromUtf8(e.Body()) : summary);
}
} // namespace

QJsonObject TDropbox::RpcObject(const QString &command, const QJsonObject &args)
{
    QByteArray body;
    try {
        body = Rpc(command, args.isEmpty() ? QByteArray("null") : CloudJson::Write(args));
    } catch (const CloudThrottleError &) {
        throw;
    } catch (const CloudHttpStatusError &e) {
        if (e.Status() == 409)
            RaiseConflict(e);
        throw;
    }
    return CloudJson::ReadObject(body, command);
}

QByteArray TDropbox::ContentUpload(const QString &command, const QJsonObject &args, QIODevice *stream, qint64 size)
{
    const QByteArray arg = CloudJson::WriteAscii(args);
    return Renewing([&] {
        FUserCancelled = false;
        CloudRequest r;
        r.Url = FContentUrl + QStringLiteral("/2") + command;
        r.Headers = AuthHeaders();
        r.Headers << "Dropbox-API-Arg: " + arg << "Content-Type: application/octet-stream";
        if (stream && size > 0) {
            if (!stream->seek(0))
                throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
            r.BodyDevice = stream;
            r.BodySize = size;
        }
        r.BinaryBody = true;
        r.OnUpload = UploadProgress();
        r.OnDownload = DownloadProgress();
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200, 201});
        return reply.Body;
    });
}

QByteArray TDropbox::ContentDownload(const QString &command, const QJsonObject &args, QIODevice *sink, QString *result)
{
    const QByteArray arg = CloudJson::WriteAscii(args);
    return Renewing([&] {
        FUserCancelled = false;
        // The stream receives the file alone, also after a renewal.
        if (auto *file = qobject_cast<QFileDevice *>(sink))
            file->resize(0);
        else if (auto *buffer = qobject_cast<QBuffer *>(sink))
            buffer->buffer().clear();
        // A sequential sink (a file that takes its name when complete) only
        // ever receives a 2xx reply's body, so it starts empty.
        if (!sink->isSequential())
            sink->seek(0);
        CloudRequest r;
        r.Url = FContentUrl + QStringLiteral("/2") + command;
        r.Headers = AuthHeaders();
        r.Headers << "Dropbox-API-Arg: " + arg << "Content-Type:";
        r.Sink = sink;
        r.OnDownload = DownloadProgress();
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200, 201});
        *result = QString::fromUtf8(reply.Header("dropbox-api-result"));
        return QByteArray();
    });
}
