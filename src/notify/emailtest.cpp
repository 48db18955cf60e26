#include "notify/emailtest.h"

#include "base/appstate.h"
#include "jobs/jobtext.h"
#include "notify/smtpclient.h"

namespace {
const char *const kWebSite = "https://www.quorvane.org";
}

EmailTestResult SendTestEmail(const TEmailOptions &email, const TProxyOptions &proxy)
{
    EmailTestResult r;
    const std::optional<SmtpSettings> settings = SmtpSettingsFromOptions(email, proxy, &r.Error);
    if (!settings) {
        // Only numbers that cannot be read are the user's typing to fix
        // first; an empty server name is a failure like any other.
        r.Result = email.SMTPHost.trimmed().isEmpty() ? EmailTestResult::Failed : EmailTestResult::InvalidSettings;
        return r;
    }
    EmailMessage m;
    const QString title = QLatin1String(AppState::ApplicationTitle);
    m.SenderName = title;
    m.Recipients = SplitRecipients(email.RecipientEmail);
    m.SenderAddress = email.Username.trimmed();
    if (m.SenderAddress.isEmpty() && !m.Recipients.isEmpty())
        m.SenderAddress = m.Recipients.first();
    m.Subject = FillPercentS(Translate(QStringLiteral("Test Email from %s")), {title});
    m.Body = Translate(QStringLiteral("This is a test message."));
    const EmailSendResult sent = SendEmail(*settings, m);
    r.Result = sent.Sent ? EmailTestResult::Sent : EmailTestResult::Failed;
    r.Error = sent.Error;
    return r;
}

QString TestEmailFailureText(const TEmailOptions &email, const QString &error)
{
    return FillPercentS(Translate(QStringLiteral("Failed to send email to %s")), {email.RecipientEmail})
           + QLatin1Char('\n') + error;
}

bool IsGoogleMailServer(const QString &smtpHost)
{
    return smtpHost.toLower().contains(QStringLiteral(".gmail."));
}

QString GoogleAppPasswordHint()
{
    return Translate(QStringLiteral("It looks like Google is your email provider. By default, Google blocks access to "
                                    "email account from desktop applications."))
           + QStringLiteral("\n\n")
           + Translate(QStringLiteral("You must generate a special App Password in your Google Account, and use it "
                                      "here instead of your actual gmail password."));
}

QUrl GoogleAppPasswordHelpUrl()
{
    return QUrl(QLatin1String(kWebSite) + QStringLiteral("/manual/generate-app-password.html"));
}
