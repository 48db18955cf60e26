#pragma once
// The e-mail report of a backup run: the run's final line as the body, the
// newest run log attached, sent with the job's own snapshot of the options.
#include "notify/emailmessage.h"

#include <QString>
#include <optional>

class TJob;

// A run log of this size or more is not attached (the message still goes).
inline constexpr qint64 kMaxAttachedLogBytes = 2 * 1024 * 1024;

// The newest run log of `job` (the last entry of its LogList in its log
// folder) when it exists and is smaller than kMaxAttachedLogBytes.
std::optional<EmailAttachment> NewestRunLogAttachment(const TJob &job);

// The report message of `job`'s run: subject "Backup Report: " (translated
// with the job's language) and the job name, body `resultText`, sender the
// SMTP user name (or, without one, the first recipient), recipients from
// the recipient field, the newest run log attached.
EmailMessage ReportMessage(const TJob &job, const QString &resultText);

// Sends the report with the job's snapshot of the e-mail and proxy options.
// True when the server took it; otherwise false with `error`.
bool SendNotificationToEmail(TJob &job, const QString &resultText, QString *error);

// Makes SendNotificationToEmail the sender of the run reports (the engine's
// hook). A report that cannot be sent leaves the event line "Failed to send
// the e-mail report of "<job>": <reason>", and nothing else: the run's own
// result stays as it was.
void InstallEmailReportSender();
