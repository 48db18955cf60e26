// Authorization of the Dropbox client: the interactive sign-in with PKCE
// through a code-request handler, the refresh grant, the renewal once per
// call on 401, a rejected refresh token, throttling that is no token
// failure, missing credentials, and a raw log without secrets.
#include "cloudtestenv.h"

#include "cloud/clouderrors.h"
#include "cloud/cloudservice.h"
#include "platform/folders.h"
#include "support/testenv.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A browser that follows the authorization URL and hands back the code
// of the redirect, as the loopback listener would receive it.
QString Browse(const QString &url)
{
    const QString location = DropboxFake::RedirectTarget(url);
    if (location.isEmpty())
        return QStringLiteral("fail");
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));
    return code.isEmpty() ? QStringLiteral("fail") : code;
}

} // namespace

TEST_F(DropboxTest, SignsInWithPkceAndKeepsTheRefreshToken)
{
    TDropbox d;
    d.ClientID = DropboxFake::ClientId();
    d.ClientSecret = DropboxFake::ClientSecret();
    d.Scopes = TDropbox::FilesScopes();
    d.RedirectURI = QStringLiteral("http://127.0.0.1:8887");
    const auto before = DropboxFake::State().value(QStringLiteral("refresh_tokens")).toArray().size();
    QString seenUrl;
    d.OnAuthorizationCodeRequest = [&](TDropbox &, const QString &url) {
        seenUrl = url;
        return Browse(url);
    };
    TDFileInfo *info = nullptr;
    EXPECT_EQ(d.FindFirst(info, QStringLiteral("/")), -1);
    const QUrlQuery q{QUrl(seenUrl)};
    EXPECT_TRUE(seenUrl.startsWith(DropboxFake::BaseUrl() + QStringLiteral("/oauth2/authorize?client_id=")));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("token_access_type")), QStringLiteral("offline"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:8887"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), TDropbox::FilesScopes());
    const QJsonArray issued = DropboxFake::State().value(QStringLiteral("refresh_tokens")).toArray();
    ASSERT_EQ(issued.size(), before + 1);
    EXPECT_EQ(d.RefreshToken(), issued.last().toString());

    // Same token: nothing changes; another one forces a new authorization.
    const QString access = d.AccessToken();
    d.SetRefreshToken(d.RefreshToken());
    EXPECT_EQ(d.AccessToken(), access);
    d.SetRefreshToken(DropboxFake::IssueRefreshToken());
    EXPECT_TRUE(d.AccessToken().isEmpty());
    d.FindFirst(info, QStringLiteral("/"));
    EXPECT_FALSE(d.AccessToken().isEmpty());
}

TEST_F(DropboxTest, TheHandlersAnswersEndTheSignIn)
{
    const struct {
        const char *answer;
        const char *message;
    } cases[] = {{"cancel", "Authorization cancelled"}, {"fail", "Authorization failed"}, {"", "Authorization failed"}};
    for (const auto &c : cases) {
        TDropbox d;
        d.ClientID = DropboxFake::ClientId();
        d.ClientSecret = DropboxFake::ClientSecret();
        d.RedirectURI = QStringLiteral("http://127.0.0.1:8887");
        d.OnAuthorizationCodeRequest = [&](TDropbox &, const QString &) { return QLatin1String(c.answer); };
        TDFileInfo *info = nullptr;
        try {
            d.FindFirst(info, QStringLiteral("/"));
            ADD_FAILURE() << "no error for " << c.answer;
        } catch (const QvError &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    // A code that the service does not know: the exchange's HTTP error.
    TDropbox d;
    d.ClientID = DropboxFake::ClientId();
    d.ClientSecret = DropboxFake::ClientSecret();
    d.OnAuthorizationCodeRequest = [](TDropbox &, const QString &) { return QStringLiteral("made-up"); };
    TDFileInfo *info = nullptr;
    try {
        d.FindFirst(info, QStringLiteral("/"));
        ADD_FAILURE();
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 400);
        EXPECT_TRUE(e.message().contains(QStringLiteral("invalid_grant")));
    }
}

TEST_F(DropboxTest, WithoutCredentialsItSaysWhatToDo)
{
    TDropbox d;
    TDFileInfo *info = nullptr;
    try {
        d.FindFirst(info, QStringLiteral("/"));
        ADD_FAILURE();
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), CloudServices::MissingCredentialsText(CloudService::Dropbox));
        EXPECT_TRUE(e.message().contains(QStringLiteral("quorvane-cli cloud credentials dropbox --client-id")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("README")));
    }
}

TEST_F(DropboxTest, An401RenewsTheTokenOncePerCall)
{
    auto d = NewClient();
    TDFileInfo *info = nullptr;
    d->FindFirst(info, QStringLiteral("/"));
    const int before = AccessTokensIssued();
    DropboxFake::Control({{QStringLiteral("expire_access"), true}});
    d->CreateFolder(QStringLiteral("/after-expiry"));
    EXPECT_EQ(AccessTokensIssued(), before + 1);
    EXPECT_FALSE(File(QStringLiteral("/after-expiry")).isEmpty());

    // Every request refused: one renewal, then the 401 reaches the caller.
    DropboxFake::Control({{QStringLiteral("reject_access"), true}});
    try {
        d->CreateFolder(QStringLiteral("/never"));
        ADD_FAILURE();
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 401);
    }
    EXPECT_EQ(AccessTokensIssued(), before + 2);
    // The next call may renew again.
    DropboxFake::Control({{QStringLiteral("reject_access"), false}, {QStringLiteral("expire_access"), true}});
    d->CreateFolder(QStringLiteral("/later"));
    EXPECT_EQ(AccessTokensIssued(), before + 3);
}

TEST_F(DropboxTest, ARejectedRefreshTokenFailsTheOperation)
{
    auto d = NewClient();
    bool asked = false;
    d->OnAuthorizationCodeRequest = [&](TDropbox &, const QString &) {
        asked = true;
        return QStringLiteral("cancel");
    };
    DropboxFake::Control({{QStringLiteral("revoke_refresh"), true}, {QStringLiteral("expire_access"), true}});
    TDFileInfo *info = nullptr;
    try {
        d->FindFirst(info, QStringLiteral("/"));
        ADD_FAILURE();
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 400);
        EXPECT_TRUE(e.message().contains(QStringLiteral("invalid_grant"))) << e.message().toStdString();
    }
    EXPECT_FALSE(asked); // no fall-back to an interactive sign-in
    EXPECT_FALSE(d->RefreshToken().isEmpty()); // kept until someone signs in again
}

TEST_F(DropboxTest, ThrottlingCarriesTheWaitAndIsNoTokenFailure)
{
    auto d = NewClient();
    TDFileInfo *info = nullptr;
    d->FindFirst(info, QStringLiteral("/"));
    const int tokens = AccessTokensIssued();
    const struct {
        int status;
        int retryAfter;
        int expected;
    } cases[] = {{429, 7, 7}, {503, 30, 30}, {429, 3600, 600}};
    for (const auto &c : cases) {
        DropboxFake::Control({{QStringLiteral("throttle"), QJsonObject{{QStringLiteral("count"), 1},
                                                                       {QStringLiteral("retry_after"), c.retryAfter},
                                                                       {QStringLiteral("status"), c.status}}}});
        try {
            d->CreateFolder(QStringLiteral("/t"));
            ADD_FAILURE();
        } catch (const CloudThrottleError &e) {
            EXPECT_EQ(e.Status(), c.status);
            EXPECT_EQ(e.WaitSeconds(), c.expected);
        }
    }
    // Also in the middle of an upload session.
    QByteArray data = Pattern(3000);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    DropboxFake::Control({{QStringLiteral("throttle"), QJsonObject{{QStringLiteral("count"), 1}, {QStringLiteral("retry_after"), 2}}}});
    EXPECT_THROW(d->UploadInSession(&b, QStringLiteral("/u.bin"), 1000), CloudThrottleError);
    EXPECT_EQ(AccessTokensIssued(), tokens);
    d->UploadInSession(&b, QStringLiteral("/u.bin"), 1000);
    EXPECT_EQ(File(QStringLiteral("/u.bin")).value(QStringLiteral("size")).toInt(), 3000);
}

TEST_F(DropboxTest, AServerErrorReachesTheCaller)
{
    auto d = NewClient();
    DropboxFake::Control({{QStringLiteral("fail_request"), 2}});
    d->CreateFolder(QStringLiteral("/one"));
    try {
        d->CreateFolder(QStringLiteral("/two"));
        ADD_FAILURE();
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 500);
    }
    d->CreateFolder(QStringLiteral("/two"));
}

TEST_F(DropboxTest, TheRawLogHoldsNoSecret)
{
    const QString logPath = TestEnv::Root() + QStringLiteral("/dropbox-http.log");
    QFile::remove(logPath);
    TDropbox d;
    d.ClientID = DropboxFake::ClientId();
    d.ClientSecret = DropboxFake::ClientSecret();
    d.RedirectURI = QStringLiteral("http://127.0.0.1:8887");
    d.OnAuthorizationCodeRequest = [](TDropbox &, const QString &url) { return Browse(url); };
    d.SetLogFileName(logPath);
    QByteArray data = Pattern(100000);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    d.UploadInSession(&b, QStringLiteral("/logged.bin"), 60000);
    DropboxFake::Control({{QStringLiteral("expire_access"), true}});
    QByteArray back;
    QBuffer sink(&back);
    sink.open(QIODevice::ReadWrite);
    d.DownloadByPathName(QStringLiteral("/logged.bin"), &sink);
    d.SetLogFileName(QString());

    const QByteArray log = TestEnv::ReadFile(logPath);
    EXPECT_TRUE(log.contains("Authorization: ***"));
    EXPECT_TRUE(log.contains("bytes of binary data)"));
    EXPECT_TRUE(log.contains("Sent "));
    EXPECT_TRUE(log.contains("Recv "));
    const QJsonObject state = DropboxFake::State();
    QStringList secrets{DropboxFake::ClientSecret(), d.RefreshToken(), d.AccessToken()};
    for (const QJsonValue &v : state.value(QStringLiteral("access_tokens")).toArray())
        secrets << v.toString();
    for (const QJsonValue &v : state.value(QStringLiteral("refresh_tokens")).toArray())
        secrets << v.toString();
    for (const QString &s : secrets) {
        ASSERT_FALSE(s.isEmpty());
        EXPECT_FALSE(log.contains(s.toUtf8())) << "the log holds " << s.toStdString();
    }
    EXPECT_EQ(QFile(logPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(DropboxTest, ABadProxyPortFailsBeforeAnyRequest)
{
    TDropbox d;
    TProxyOptions proxy;
    proxy.Enabled = true;
    proxy.Host = QStringLiteral("127.0.0.1");
    proxy.Port = QStringLiteral("80a");
    EXPECT_THROW(d.SetProxyFromOptions(proxy), QvError);
}
