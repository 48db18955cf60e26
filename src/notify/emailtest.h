#pragma once
// The test message of the options' e-mail settings, sent from the options
// window with the values being edited and from "quorvane-cli test-email"
// with the saved ones.
#include "options/options.h"

#include <QString>
#include <QUrl>

struct EmailTestResult {
    enum Outcome {
        Sent,
        // A port (of the server or of the enabled proxy) is not a number;
        // nothing was tried.
        InvalidSettings,
        Failed,
    };
    Outcome Result = Failed;
    QString Error; // the reason, for InvalidSettings and Failed
};

// Sends "Test Email from Quorvane" / "This is a test message." (translated)
// through the server of `email` to its recipients, exactly as a run's report
// would be sent: the same login rule, TLS, proxy and time-outs. Blocks.
EmailTestResult SendTestEmail(const TEmailOptions &email, const TProxyOptions &proxy);

// The user's message for a failed test: "Failed to send email to <recipient
// field>", a line break and the reason (translated).
QString TestEmailFailureText(const TEmailOptions &email, const QString &error);

// Google's servers refuse a desktop program's login with the account's own
// password. True when `smtpHost` is one of Google's ("smtp.gmail.com").
bool IsGoogleMailServer(const QString &smtpHost);
// The hint shown after a failed test against Google's server (translated,
// two paragraphs separated by an empty line), and our page that explains
// app passwords.
QString GoogleAppPasswordHint();
QUrl GoogleAppPasswordHelpUrl();
