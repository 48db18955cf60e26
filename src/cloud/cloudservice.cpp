#include "cloud/cloudservice.h"

#include "options/options.h"

namespace CloudServices {
namespace {
QString FromEnvironment(const char *name, const char *fallback)
{
    QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty())
        value = QLatin1String(fallback);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}
} // namespace

QString MenuName(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox: return QStringLiteral("DropBox");
    case CloudService::GoogleDrive: return QStringLiteral("Google Drive");
    case CloudService::OneDrive: return QStringLiteral("One Drive");
    }
    return {};
}

QString Word(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox: return QStringLiteral("dropbox");
    case CloudService::GoogleDrive: return QStringLiteral("google-drive");
    case CloudService::OneDrive: return QStringLiteral("onedrive");
    }
    return {};
}

std::optional<CloudService> FromWord(const QString &word)
{
    for (CloudService s : {CloudService::Dropbox, CloudService::GoogleDrive, CloudService::OneDrive}) {
        if (Word(s) == word)
            return s;
    }
    return std::nullopt;
}

QString TokenFileName(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox: return QStringLiteral("rt_d.dt");
    case CloudService::GoogleDrive: return QStringLiteral("rt_g.dt");
    case CloudService::OneDrive: return QStringLiteral("rt_o.dt");
    }
    return {};
}

quint16 RedirectPort(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox: return 8887;
    case CloudService::GoogleDrive: return 8889;
    case CloudService::OneDrive: return 8890;
    }
    return 0;
}

QString RedirectUri(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox: return QStringLiteral("http://127.0.0.1:8887");
    case CloudService::GoogleDrive: return QStringLiteral("http://localhost:8889");
    case CloudService::OneDrive: return QStringLiteral("http://localhost:8890");
    }
    return {};
}

QString DropboxApiUrl()
{
    return FromEnvironment("QV_DROPBOX_API_URL", "https://api.dropboxapi.com");
}

QString DropboxContentUrl()
{
    return FromEnvironment("QV_DROPBOX_CONTENT_URL", "https://content.dropboxapi.com");
}

QString DropboxAuthUrl()
{
    return FromEnvironment("QV_DROPBOX_AUTH_URL", "https://www.dropbox.com");
}

QString GoogleAccountsUrl()
{
    return FromEnvironment("QV_GOOGLE_ACCOUNTS_URL", "https://accounts.google.com");
}

QString GoogleTokenUrl()
{
    if (!qEnvironmentVariable("QV_GOOGLE_ACCOUNTS_URL").trimmed().isEmpty())
        return GoogleAccountsUrl() + QStringLiteral("/token");
    return QStringLiteral("https://oauth2.googleapis.com/token");
}

QString GoogleApiUrl()
{
    return FromEnvironment("QV_GOOGLE_API_URL", "https://www.googleapis.com");
}

QString GoogleUploadUrl()
{
    return FromEnvironment("QV_GOOGLE_UPLOAD_URL", "https://www.googleapis.com");
}

QString MicrosoftLoginUrl()
{
    return FromEnvironment("QV_MICROSOFT_LOGIN_URL", "https://login.microsoftonline.com");
}

QString MicrosoftGraphUrl()
{
    return FromEnvironment("QV_MICROSOFT_GRAPH_URL", "https://graph.microsoft.com");
}

QString SessionExpiredText(CloudService service)
{
    QString text = Translate(QStringLiteral("The cloud session has expired. You have to authorize again. Open the Cloud Client, and "
                             "choose \"%s\" in the dropdown menu of \"Connect\" button."));
    return text.replace(QLatin1String("%s"), MenuName(service));
}

QString MissingCredentialsText(CloudService service)
{
    const QString word = Word(service);
    const QString secret = service == CloudService::OneDrive ? QString() : QStringLiteral(" --client-secret SECRET");
    return QStringLiteral("No application is registered for %1: register one with the service and enter its client id "
                          "with \"quorvane-cli cloud credentials %2 --client-id ID%3\" (see \"Registering the program "
                          "with a cloud service\" in the README).")
        .arg(MenuName(service), word, secret);
}

} // namespace CloudServices
