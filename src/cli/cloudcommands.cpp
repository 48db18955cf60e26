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
#include "cloud/tokenfile.h"
#include "options/options.h"
#include "platform/browser.h"
#include "platform/folders.h"
#include "platform/terminal.h"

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

// The services whose client is built; the others can only store credentials.
bool Available(CloudService service)
{
    if (service == CloudService::Dropbox)
        return true;
    CliOut::Err(QStringLiteral("%1 is not available yet.").arg(CloudServices::MenuName(service)));
    return false;
}

// A Dropbox client set up as the program's tools set theirs.
void Configure(TDropbox &d)
{
    const TCloudCredentials credentials = CloudCredentials();
    d.ClientID = credentials.DropboxClientId();
    d.ClientSecret = credentials.DropboxClientSecret();
    d.Scopes = TDropbox::FilesScopes();
    d.SetProxyFromOptions(Options().Proxy);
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

int Login(const QStringList &rest)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("cloud login"), rest, {}, {}, 1);
    const CloudService service = ServiceArgument(QStringLiteral("login"), args);
    if (!Available(service))
        return ExitCode::Failed;
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    TDropbox d;
    Configure(d);
    d.RedirectURI = CloudServices::RedirectUri(service);
    d.OnAuthorizationCodeRequest = [&](TDropbox &, const QString &url) {
        return WaitForCode(url, CloudServices::RedirectPort(service));
    };
    // A new sign-in, whatever is stored: the listing authorizes first.
    TDFileInfo *info = nullptr;
    d.FindFirst(info, QStringLiteral("/"));
    QString error;
    if (!RefreshTokenFile::Write(service, d.RefreshToken(), &error)) {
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
    if (!Available(service))
        return ExitCode::Failed;
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    TDropbox d;
    Configure(d);
    d.SetRefreshToken(RefreshTokenFile::Read(service));
    d.OnAuthorizationCodeRequest = [service](TDropbox &, const QString &) -> QString {
        throw QvError(QStringLiteral("Not signed in to %1: run \"quorvane-cli cloud login %2\" first.")
                          .arg(CloudServices::MenuName(service), CloudServices::Word(service)));
    };
    const QString path = args.Positionals.value(1, QStringLiteral("/"));
    TDFileInfo *info = nullptr;
    if (d.FindFirst(info, path) == 0) {
        do {
            CliOut::Out(QStringLiteral("%1\t%2\t%3\t%4")
                            .arg(info->Name(), info->IsDir() ? QString() : QString::number(info->Size()),
                                 info->IsDir() ? QString()
                                               : info->ServerModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")),
                                 info->IsDir() ? QStringLiteral("folder") : QStringLiteral("file")));
        } while (d.FindNext(info) == 0);
    }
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
      Lists a folder (default the root): name, size, time (UTC), kind.
      Google Drive and OneDrive are not available yet.)");
}
