#include "servers/graphfake.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace GraphFake {

const CloudFake &Fake()
{
    static const CloudFake fake("graph_fake.py", "graph-fake");
    return fake;
}

QString ClientId()
{
    return QStringLiteral("6731de76-14a6-49ae-97bc-6eba6914391e");
}

bool Start(QString *error)
{
    if (!const_cast<CloudFake &>(Fake()).Start(ClientId(), QString(), error))
        return false;
    const QByteArray base = Fake().BaseUrl().toUtf8();
    qputenv("QV_MICROSOFT_LOGIN_URL", base);
    qputenv("QV_MICROSOFT_GRAPH_URL", base);
    return true;
}

void Reset()
{
    Fake().Control({{QStringLiteral("reset"), true}});
}

QString IssueRefreshToken()
{
    const QByteArray verifier = "a-verifier-of-the-graph-tests-long-enough-0123456789";
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString redirect = QStringLiteral("http://localhost:8890");
    const QString location = Fake().RedirectTarget(
        Fake().BaseUrl() + QStringLiteral("/common/oauth2/v2.0/authorize?client_id=") + ClientId()
        + QStringLiteral("&response_type=code&scope=Files.ReadWrite%20offline_access&code_challenge_method=S256")
        + QStringLiteral("&code_challenge=") + QString::fromLatin1(challenge) + QStringLiteral("&redirect_uri=")
        + QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QByteArray form = "grant_type=authorization_code&client_id=" + ClientId().toUtf8()
                            + "&scope=Files.ReadWrite%20offline_access&code=" + QUrl::toPercentEncoding(code)
                            + "&code_verifier=" + verifier + "&redirect_uri=" + QUrl::toPercentEncoding(redirect);
    const QByteArray reply = Fake().Request("POST", Fake().BaseUrl() + QStringLiteral("/common/oauth2/v2.0/token"), form,
                                            "application/x-www-form-urlencoded");
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("refresh_token")).toString();
}

} // namespace GraphFake
