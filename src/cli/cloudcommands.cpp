#include "cli/cloudcommands.h"

#include "base/cloudcredentials.h"
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clicontext.h"
#include "cli/clioutput.h"
#include "cloud/authlistener.h"
#include "cloud/cloudservice.h"
#include "cloud/credentialsfile.h"
#include "cloud/dropbox.h"
#include "cloud/googledrive.h"
#include "cloud/onedrive.h"
#include "cloud/tokenfile.h"
#include "options/options.h"
#include "platform/browser.h"
#include "platform/folders.h"
#include "platform/terminal.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>

namespace {

CloudService ServiceArgument(const QString &command, const CommandArgs &args)
{
    if (args.Positionals.isEmpty())
        throw UsageError(QStringLiteral("\"cloud %1\" needs a service: dropbox, google-drive or onedrive.").arg(command));
    const std::optional<CloudService> service = CloudServices::FromWord(args.Positionals.first());
    if (!service)
        throw UsageError(QStringLiteral("Unknown cloud service \"%1\"; the services are dropbox, google-drive and onedrive.")
                             .arg(args.Positionals.first()));
    return *service;
}

// Clients set up as the program's tools set theirs.
void Configure(TDropbox &d)
{
    const TCloudCredentials credentials = CloudCredentials();
    d.ClientID = credentials.DropboxClientId();
    d.ClientSecret = credentials.DropboxClientSecret();
    d.Scopes = TDropbox::FilesScopes();
    d.SetProxyFromOptions(Options().Proxy);
}

void Configure(TGoogleDrive &g)
{
    const TCloudCredentials credentials = CloudCredentials();
    g.ClientID = credentials.GoogleDriveClientId();
    g.ClientSecret = credentials.GoogleDriveClientSecret();
    g.LoopbackPort = CloudServices::RedirectPort(CloudService::GoogleDrive);
    // The scope first: a change of scope drops the refresh token.
    g.SetScope(TGoogleDrive::FileScope());
    g.SetProxyFromOptions(Options().Proxy);
}

void Configure(TOneDrive &o)
{
    o.ClientID = CloudCredentials().OneDriveClientId();
    o.RedirectURI = CloudServices::RedirectUri(CloudService::OneDrive);
    o.SetProxyFromOptions(Options().Proxy);
}

// One line of a listing.
struct ListedItem {
    QString name;
    bool folder = false;
    qint64 size = 0;
    QDateTime modified;
};

void Print(const ListedItem &item)
{
    CliOut::Out(QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(item.name, item.folder ? QString() : QString::number(item.size),
                         item.folder || !item.modified.isValid()
                             ? QString()
                             : item.modified.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")),
                         item.folder ? QStringLiteral("folder") : QStringLiteral("file")));
}

QStringList PathParts(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The folders of Google Drive and OneDrive have ids, not paths: a path is
// found one name at a time from the root (the first folder of a name wins,
// as Google Drive allows several).
template <typename Client, typename Record>
QString FolderIdOf(Client &client, const QString &path, const QString &serviceName)
{
    QString id;
    for (const QString &name : PathParts(path)) {
        Record *info = nullptr;
        QString found;
        if (client.FindFirst(info, id) == 0) {
            do {
                if (info->IsDir() && info->Title() == name) {
                    found = info->ID();
                    break;
                }
            } while (client.FindNext(info) == 0);
        }
        if (found.isEmpty())
            throw QvError(QStringLiteral("No folder \"%1\" on %2").arg(path, serviceName));
        id = found;
    }
    return id;
}

template <typename Client, typename Record>
void ListFolder(Client &client, const QString &path, const QString &serviceName)
{
    const QString id = FolderIdOf<Client, Record>(client, path, serviceName);
    Record *info = nullptr;
    if (client.FindFirst(info, id) != 0)
        return;
    do
        Print({info->Title(), info->IsDir(), info->Size(), info->Modified()});
    while (client.FindNext(info) == 0);
}

// What a listing answers when the service asks for a sign-in: never a
// browser from "ls".
QString NotSignedInText(CloudService service, bool hadToken)
{
    const QString login = QStringLiteral("Run \"quorvane-cli cloud login %1\".").arg(CloudServices::Word(service));
    if (hadToken)
        return CloudServices::SessionExpiredText(service) + QLatin1Char(' ') + login;
    return QStringLiteral("Not signed in to %1: run \"quorvane-cli cloud login %2\" first.")
        .arg(CloudServices::MenuName(service), CloudServices::Word(service));
}

// The code of the sign-in: the address is opened in the browser and
// printed, then the loopback listener waits for the redirect; Ctrl-C gives
// up.
QString WaitForCode(const QString &url, quint16 port)
{
    AuthLoopbackListener listener;
    QString error;
    if (!listener.Listen(port, &error))
        throw QvError(error);
    CliOut::Out(QStringLiteral("Sign in and allow access in the browser. If no browser opens, open this address:"));
    CliOut::Out(url);
    QString browserError;
    if (!OpenInBrowser(url, &browserError))
        CliOut::Err(browserError);
    CliOut::Err(QStringLiteral("Waiting for the authorization (Ctrl-C cancels)..."));
    QEventLoop loop;
    QString result = QStringLiteral("cancel");
    QObject::connect(&listener, &AuthLoopbackListener::Finished, &loop, [&](const QString &code) {
        result = code;
        loop.quit();
    });
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::Interrupted, &loop, [&] { loop.quit(); });
    loop.exec();
    return result;
}

int Credentials(const QStringList &rest)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("cloud credentials"), rest,
                                              {QStringLiteral("client-id"), QStringLiteral("client-secret")}, {}, 1);
    const CloudService service = ServiceArgument(QStringLiteral("credentials"), args);
    const QString id = args.Values.value(QStringLiteral("client-id")).trimmed();
    if (id.isEmpty())
        throw UsageError(QStringLiteral("\"cloud credentials\" needs --client-id ID."));
    const bool secretGiven = args.Has(QStringLiteral("client-secret"));
    const QString secret = PasswordFrom(args.Values.value(QStringLiteral("client-secret")), secretGiven, "QV_CLIENT_SECRET");
    if (service == CloudService::OneDrive && !secret.isEmpty())
        throw UsageError(QStringLiteral("OneDrive takes no client secret: the program is a public client there."));

    const QString data = Folders::DataFolder();
    if (!QDir().mkpath(data)) {
        CliOut::Err(QStringLiteral("Unable to create the data folder %1").arg(data));
        return ExitCode::Failed;
    }
    Folders::RestrictToOwner(data);
    TCloudCredentials credentials;
    CloudCredentialsFile::Load(credentials);
    switch (service) {
    case CloudService::Dropbox:
        credentials.Strings[0] = id;
        credentials.Strings[1] = secret;
        break;
    case CloudService::GoogleDrive:
        credentials.Strings[2] = id;
        credentials.Strings[3] = secret;
        break;
    case CloudService::OneDrive:
        credentials.Strings[4] = id;
        break;
    }
    QString error;
    if (!CloudCredentialsFile::Save(credentials, &error)) {
        CliOut::Err(error);
        return ExitCode::Failed;
    }
    CliOut::Out(QStringLiteral("The credentials of %1 are stored in %2.")
                    .arg(CloudServices::MenuName(service), CloudCredentialsFile::DataFolderPath()));
    return ExitCode::Ok;
}

// Signs in interactively and returns the new refresh token.
QString SignIn(CloudService service)
{
    const quint16 port = CloudServices::RedirectPort(service);
    switch (service) {
    case CloudService::Dropbox: {
        TDropbox d;
        Configure(d);
        d.RedirectURI = CloudServices::RedirectUri(service);
        d.OnAuthorizationCodeRequest = [port](TDropbox &, const QString &url) { return WaitForCode(url, port); };
        // A new sign-in, whatever is stored: the listing authorizes first.
        TDFileInfo *info = nullptr;
        d.FindFirst(info, QStringLiteral("/"));
        return d.RefreshToken();
    }
    case CloudService::GoogleDrive: {
        TGoogleDrive g;
        Configure(g);
        g.OnAuthorizationCodeRequest = [port](TGoogleDrive &, const QString &url) { return WaitForCode(url, port); };
        TGDFileInfo *info = nullptr;
        g.FindFirst(info, QString());
        return g.RefreshToken();
    }
    case CloudService::OneDrive: {
        TOneDrive o;
        Configure(o);
        o.OnAuthorizationCodeRequest = [port](TOneDrive &, const QString &url) { return WaitForCode(url, port); };
        // The access test of the wizards.
        o.GetUserName();
        return o.RefreshToken();
    }
    }
    return {};
}

int Login(const QStringList &rest)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("cloud login"), rest, {}, {}, 1);
    const CloudService service = ServiceArgument(QStringLiteral("login"), args);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    const QString token = SignIn(service);
    QString error;
    if (!RefreshTokenFile::Write(service, token, &error)) {
        CliOut::Err(error);
        return ExitCode::Failed;
    }
    CliOut::Out(QStringLiteral("Signed in to %1.").arg(CloudServices::MenuName(service)));
    return ExitCode::Ok;
}

int Logout(const QStringList &rest)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("cloud logout"), rest, {}, {}, 1);
    const CloudService service = ServiceArgument(QStringLiteral("logout"), args);
    QString error;
    if (!RefreshTokenFile::Remove(service, &error)) {
        CliOut::Err(error);
        return ExitCode::Failed;
    }
    CliOut::Out(QStringLiteral("Tokens cleared. Access has been reset."));
    return ExitCode::Ok;
}

int List(const QStringList &rest)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("cloud ls"), rest, {}, {}, 2);
    const CloudService service = ServiceArgument(QStringLiteral("ls"), args);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    const QString stored = RefreshTokenFile::Read(service);
    const QString path = args.Positionals.value(1, QStringLiteral("/"));
    const QString name = CloudServices::MenuName(service);
    const auto refuse = [service, hadToken = !stored.isEmpty()](auto &, const QString &) -> QString {
        throw QvError(NotSignedInText(service, hadToken));
    };
    QString renewed;
    switch (service) {
    case CloudService::Dropbox: {
        TDropbox d;
        Configure(d);
        d.SetRefreshToken(stored);
        d.OnAuthorizationCodeRequest = refuse;
        TDFileInfo *info = nullptr;
        if (d.FindFirst(info, path) == 0) {
            do
                Print({info->Name(), info->IsDir(), info->Size(), info->ServerModified()});
            while (d.FindNext(info) == 0);
        }
        renewed = d.RefreshToken();
        break;
    }
    case CloudService::GoogleDrive: {
        TGoogleDrive g;
        Configure(g);
        g.SetRefreshToken(stored);
        g.OnAuthorizationCodeRequest = refuse;
        ListFolder<TGoogleDrive, TGDFileInfo>(g, path, name);
        renewed = g.RefreshToken();
        break;
    }
    case CloudService::OneDrive: {
        TOneDrive o;
        Configure(o);
        o.SetRefreshToken(stored);
        o.OnAuthorizationCodeRequest = refuse;
        ListFolder<TOneDrive, TODFileInfo>(o, path, name);
        renewed = o.RefreshToken();
        break;
    }
    }
    // A refresh may hand out a new token; the old one may stop working.
    QString error;
    if (renewed != stored && !renewed.isEmpty() && !RefreshTokenFile::Write(service, renewed, &error))
        CliOut::Err(error);
    return ExitCode::Ok;
}

} // namespace

int RunCloudCommand(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("\"cloud\" needs one of: credentials, login, logout, ls."));
    const QString word = args.first();
    const QStringList rest = args.mid(1);
    if (word == QLatin1String("credentials"))
        return Credentials(rest);
    if (word == QLatin1String("login"))
        return Login(rest);
    if (word == QLatin1String("logout"))
        return Logout(rest);
    if (word == QLatin1String("ls"))
        return List(rest);
    throw UsageError(QStringLiteral("Unknown word \"cloud %1\"; the words are credentials, login, logout and ls.").arg(word));
}

QString CloudHelpText()
{
    return QStringLiteral(R"(
  cloud credentials SERVICE --client-id ID [--client-secret S]
      Stores the client id (and secret) of the application you registered
      with the service (see the README, "Registering the program with a cloud
      service"); QV_CLIENT_SECRET can hold the secret instead. SERVICE is
      dropbox, google-drive or onedrive.

  cloud login SERVICE
      Signs in: opens the service's authorization page in the browser (and
      prints its address), waits for the service's answer on 127.0.0.1 and
      stores the authorization for the jobs. Ctrl-C cancels.

  cloud logout SERVICE
      Forgets the stored authorization ("Reset Access").

  cloud ls SERVICE [PATH]
      Lists a folder (default the root): name, size, time (UTC), kind.)");
}
