#include "notify/emailreport.h"

#include "base/appstate.h"
#include "base/events.h"
#include "engine/common/runreport.h"
#include "jobs/job.h"
#include "jobs/jobtext.h"
#include "notify/smtpclient.h"

#include <QFile>
#include <QFileInfo>

std::optional<EmailAttachment> NewestRunLogAttachment(const TJob &job)
{
    if (job.LogList.isEmpty())
        return std::nullopt;
    const QString path = job.LogFilePath(job.LogList.last());
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() >= kMaxAttachedLogBytes)
        return std::nullopt;
    // Read at most the limit: the size is checked again on what was read,
    // should the file grow in between.
    const QByteArray content = file.read(kMaxAttachedLogBytes);
    if (content.size() >= kMaxAttachedLogBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return EmailAttachment{QFileInfo(path).fileName(), content};
}

EmailMessage ReportMessage(const TJob &job, const QString &resultText)
{
    const TEmailOptions &o = job.JobOptions.Email;
    EmailMessage m;
    m.SenderName = QLatin1String(AppState::ApplicationTitle);
    m.Recipients = SplitRecipients(o.RecipientEmail);
    m.SenderAddress = o.Username.trimmed();
    // Without a login the report comes from its first recipient, so that it
    // has a sender a server can accept.
    if (m.SenderAddress.isEmpty() && !m.Recipients.isEmpty())
        m.SenderAddress = m.Recipients.first();
    m.Subject = job.JobTranslate(QStringLiteral("Backup Report: ")) + job.stJobName;
    m.Body = resultText;
    m.Attachment = NewestRunLogAttachment(job);
    return m;
}

bool SendNotificationToEmail(TJob &job, const QString &resultText, QString *error)
{
    const std::optional<SmtpSettings> settings =
        SmtpSettingsFromOptions(job.JobOptions.Email, job.JobOptions.Proxy, error);
    if (!settings)
        return false;
    const EmailSendResult result = SendEmail(*settings, ReportMessage(job, resultText));
    if (!result.Sent)
        *error = result.Error;
    return result.Sent;
}

void InstallEmailReportSender()
{
    SetRunReportSender([](TJob &job, const QString &resultText) {
        QString error;
        if (SendNotificationToEmail(job, resultText, &error))
            return;
        AddEvent(FillPercentS(job.TranslateForEvent(QStringLiteral("Failed to send the e-mail report of \"%s\": %s")),
                              {job.stJobName, error}));
    });
}
