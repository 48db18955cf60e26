// The commands on the options: show and change them, and send the test
// message of the e-mail report settings.
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clicontext.h"
#include "cli/clioutput.h"
#include "jobs/jobtext.h"
#include "notify/emailtest.h"
#include "options/optionfields.h"
#include "options/options.h"

#include <QPair>

namespace {

// The environment variable a password field is read from when it is named
// without a value, so that it never has to stand on the command line.
const char *PasswordVariable(const QString &name)
{
    if (name == QLatin1String("Email.Password"))
        return "QV_SMTP_PASSWORD";
    if (name == QLatin1String("Proxy.Password"))
        return "QV_PROXY_PASSWORD";
    return nullptr;
}

int PrintOptions(const QStringList &args)
{
    if (!args.isEmpty())
        throw UsageError(QStringLiteral("options takes no arguments, or \"set NAME=VALUE ...\"."));
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    for (const OptionField &f : OptionFields())
        CliOut::Out(f.Name + QLatin1Char('=') + OptionValueText(Options(), f.Name));
    return ExitCode::Ok;
}

int SetOptions(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("options set needs at least one NAME=VALUE."));
    // Every assignment is read before anything changes: one wrong value
    // leaves the options as they were.
    QList<QPair<QString, QString>> assignments;
    for (const QString &arg : args) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        QString value = arg.mid(eq + 1);
        if (eq < 0) {
            const char *variable = PasswordVariable(name);
            if (!variable)
                throw UsageError(QStringLiteral("\"%1\" is not NAME=VALUE.").arg(arg));
            if (!qEnvironmentVariableIsSet(variable))
                throw UsageError(QStringLiteral("%1 is taken from %2, which is not set.").arg(name, QLatin1String(variable)));
            value = qEnvironmentVariable(variable);
        }
        assignments.append({name, value});
    }
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    TOptions changed = Options();
    for (const auto &[name, value] : std::as_const(assignments)) {
        QString error;
        if (!SetOptionFromText(changed, name, value, &error))
            throw UsageError(error);
    }
    QString message;
    if (!context.LockJobsList(&message)) {
        CliOut::Err(message);
        return ExitCode::Failed;
    }
    QString error;
    if (!SaveOptions(changed, OptionsFilePath(), &error)) {
        context.PrintEvents();
        CliOut::Err(QStringLiteral("The options could not be saved: %1").arg(error));
        return ExitCode::Failed;
    }
    Options() = changed;
    context.PrintEvents();
    return ExitCode::Ok;
}

} // namespace

int RunOptionsCommand(const QStringList &args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("set"))
        return SetOptions(args.mid(1));
    return PrintOptions(args);
}

int RunTestEmailCommand(const QStringList &args)
{
    ParseCommandArgs(QStringLiteral("test-email"), args, {}, {}, 0);
    CliContext context;
    if (!context.Start())
        return ExitCode::Failed;
    const TEmailOptions &email = Options().Email;
    const EmailTestResult result = SendTestEmail(email, Options().Proxy);
    switch (result.Result) {
    case EmailTestResult::Sent:
        CliOut::Out(Translate(QStringLiteral("Email has been sent successfully!")));
        return ExitCode::Ok;
    case EmailTestResult::InvalidSettings:
        CliOut::Err(Translate(QStringLiteral("Please verify SMTP and proxy settings.")) + QLatin1Char(' ') + result.Error);
        return ExitCode::Failed;
    case EmailTestResult::Failed:
        break;
    }
    CliOut::Err(TestEmailFailureText(email, result.Error));
    if (IsGoogleMailServer(email.SMTPHost))
        CliOut::Err(QLatin1Char('\n') + GoogleAppPasswordHint() + QStringLiteral("\n\n") + GoogleAppPasswordHelpUrl().toString());
    return ExitCode::Failed;
}
