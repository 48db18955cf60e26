// "ftp-account": the FTP accounts of the options, for computers without a
// desktop. The rules (IDs, checks, removal) are the account windows' own
// (options/ftpaccounts.h), and the test is the account editor's.
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clicontext.h"
#include "cli/clioutput.h"
#include "jobs/jobkinds.h"
#include "options/ftpaccounts.h"
#include "storage/ftpaccounttest.h"

namespace {

// The options are saved by the one process that may change them: while the
// windowed program or "quorvane-cli run" runs, it holds them in memory and
// would write them back without this change.
int SaveAccounts(CliContext &context, const TOptions &changed)
{
    QString message;
    if (!context.LockJobsList(&message)) {
        CliOut::Err(message);
        return ExitCode::Failed;
    }
    QString error;
    if (!SaveOptions(changed, OptionsFilePath(), &error)) {
        context.PrintEvents();
        CliOut::Err(Translate(QStringLiteral("Unable to save the options:")) + QLatin1Char(' ') + error);
        return ExitCode::Failed;
    }
    Options() = changed;
    context.PrintEvents();
    return ExitCode::Ok;
}

// The account named by the ID argument; UsageError when there is none.
int AccountIndex(const QString &command, const CommandArgs &args)
{
    if (args.Positionals.isEmpty())
        throw UsageError(QStringLiteral("\"ftp-account %1\" needs the ID of an account (see \"quorvane-cli ftp-account "
                                        "list\").").arg(command));
    bool ok = false;
    const int id = args.Positionals.first().trimmed().toInt(&ok);
    const int index = ok ? FindFTPAccountIndex(Options(), id) : -1;
    if (index < 0)
        throw UsageError(QStringLiteral("There is no FTP account with the ID \"%1\"; \"quorvane-cli ftp-account "
                                        "list\" shows them.").arg(args.Positionals.first()));
    return index;
}

int AddAccount(const QStringList &argv)
{
    const CommandArgs args = ParseCommandArgs(
        QStringLiteral("ftp-account add"), argv,
        {QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("user"), QStringLiteral("password")},
        {QStringLiteral("ftps"), QStringLiteral("active")}, 1);
    TFTPAccount account;
    account.AccName = args.Positionals.value(0);
    account.Host = args.Values.value(QStringLiteral("host")).trimmed();
    if (args.Values.contains(QStringLiteral("port"))) {
        const std::optional<qint32> port = ParseFTPPort(args.Values.value(QStringLiteral("port")));
        if (!port)
            throw UsageError(QStringLiteral("--port: ") + FTPPortError());
        account.Port = *port;
    }
    account.Username = args.Values.value(QStringLiteral("user"));
    account.Password = PasswordFrom(args.Values.value(QStringLiteral("password")),
                                    args.Values.contains(QStringLiteral("password")), "QV_FTP_PASSWORD");
    account.PassiveMode = !args.Flags.contains(QStringLiteral("active"));
    account.FTPS = args.Flags.contains(QStringLiteral("ftps"));
    const QString error = FTPAccountError(account);
    if (!error.isEmpty()) {
        const bool nameMissing = account.AccName.trimmed().isEmpty();
        throw UsageError(error + (nameMissing ? QStringLiteral(" (quorvane-cli ftp-account add NAME --host HOST).")
                                  : account.Host.isEmpty() ? QStringLiteral(" (--host HOST).")
                                                           : QString()));
    }

    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    TOptions changed = Options();
    const int index = AddFTPAccount(changed, account);
    if (const int failed = SaveAccounts(context, changed))
        return failed;
    CliOut::Out(QString::number(changed.FTPAccounts[index].ID));
    return ExitCode::Ok;
}

int ListAccounts(const QStringList &argv)
{
    ParseCommandArgs(QStringLiteral("ftp-account list"), argv, {}, {}, 0);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    // The password is never shown, not even masked: the list may end up
    // in a terminal log or a bug report.
    for (const TFTPAccount &a : std::as_const(Options().FTPAccounts)) {
        CliOut::Out(QStringList{QString::number(a.ID), a.AccName, a.Host, QString::number(a.Port), a.Username,
                                a.FTPS ? QStringLiteral("FTPS") : QStringLiteral("FTP")}
                        .join(QLatin1Char('\t')));
    }
    return ExitCode::Ok;
}

int RemoveAccount(const QStringList &argv)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("ftp-account remove"), argv, {}, {}, 1);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    const int index = AccountIndex(QStringLiteral("remove"), args);
    const TFTPAccount removed = Options().FTPAccounts[index];
    TOptions changed = Options();
    RemoveFTPAccount(changed, index);
    if (const int failed = SaveAccounts(context, changed))
        return failed;
    // The jobs keep the ID; their next connection fails. Say which ones.
    QStringList users;
    for (const auto &job : context.Core().Jobs().Jobs()) {
        if (job->DestinationSettings.DestinationType == dtFTP && job->DestinationSettings.FTP.AccountID == removed.ID)
            users.append(job->stJobName);
    }
    CliOut::Out(QStringLiteral("Removed the FTP account %1 (%2).").arg(removed.ID).arg(removed.AccName));
    if (!users.isEmpty())
        CliOut::Err(Translate(QStringLiteral("WARNING:")) + QLatin1Char(' ')
                    + QStringLiteral("these jobs back up to it and cannot connect until they get another destination: ")
                    + users.join(QStringLiteral(", ")));
    return ExitCode::Ok;
}

int TestAccount(const QStringList &argv)
{
    const CommandArgs args = ParseCommandArgs(QStringLiteral("ftp-account test"), argv, {}, {}, 1);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    const int index = AccountIndex(QStringLiteral("test"), args);
    const FtpAccountTestResult result = TestFtpAccount(Options().FTPAccounts[index], Options().Proxy);
    if (!result.Ok) {
        CliOut::Err(Translate(QStringLiteral("Connection failed: ")) + result.Error);
        return ExitCode::Failed;
    }
    CliOut::Out(Translate(QStringLiteral("Successfully tested.")));
    return ExitCode::Ok;
}

} // namespace

int RunFtpAccountCommand(const QStringList &args)
{
    const QString word = args.value(0);
    const QStringList rest = args.mid(1);
    if (word == QLatin1String("add"))
        return AddAccount(rest);
    if (word == QLatin1String("list"))
        return ListAccounts(rest);
    if (word == QLatin1String("remove"))
        return RemoveAccount(rest);
    if (word == QLatin1String("test"))
        return TestAccount(rest);
    throw UsageError(word.isEmpty() ? QStringLiteral("\"ftp-account\" needs one of: add, list, remove, test.")
                                    : QStringLiteral("Unknown word \"%1\" after \"ftp-account\"; it takes add, list, "
                                                     "remove or test.").arg(word));
}
