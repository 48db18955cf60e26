#include "servers/gdrivefake.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace GoogleDriveFake {

const CloudFake &Fake()
{
    static const CloudFake fake("gdrive_fake.py", "gdrive-fake");
    return fake;
}

QString ClientId()
{
    return QStringLiteral("fake-google-client.apps.example");
}

QString ClientSecret()
{
    return QStringLiteral("fake-google-secret-77b1");
}

bool Start(QString *error)
{
    if (!const_cast<CloudFake &>(Fake()).Start(ClientId(), ClientSecret(), error))
        return false;
    const QByteArray base = Fake().BaseUrl().toUtf8();
    qputenv("QV_GOOGLE_ACCOUNTS_URL", base);
    qputenv("QV_GOOGLE_API_URL", base);
    qputenv("QV_GOOGLE_UPLOAD_URL", base);
    return true;
}

void Reset()
{
    Fake().Control({{QStringLiteral("reset"), true}});
}

QString IssueRefreshToken()
{
    const QString redirect = QStringLiteral("http://localhost:8889");
    const QString location = Fake().RedirectTarget(
        Fake().BaseUrl() + QStringLiteral("/o/oauth2/v2/auth?client_id=") + ClientId()
        + QStringLiteral("&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file&redirect_uri=")
        + redirect);
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QByteArray form = "grant_type=authorization_code&client_id=" + QUrl::toPercentEncoding(ClientId())
                            + "&client_secret=" + QUrl::toPercentEncoding(ClientSecret()) + "&code="
                            + QUrl::toPercentEncoding(code) + "&redirect_uri=" + QUrl::toPercentEncoding(redirect);
    const QByteArray reply =
        Fake().Request("POST", Fake().BaseUrl() + QStringLiteral("/token"), form, "application/x-www-form-urlencoded");
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("refresh_token")).toString();
}

} // namespace GoogleDriveFake
