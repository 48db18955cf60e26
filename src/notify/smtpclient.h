#pragma once
// Sends one e-mail through an SMTP server with libcurl.
//
// Errors are values: SendEmail returns whether the server took the message
// and, when not, a text for the user (libcurl's message, or what was wrong
// with the settings). Nothing is retried and nothing is logged; the password
// never appears in an error text.
#include "net/proxy.h"
#include "notify/emailmessage.h"
#include "options/options.h"

#include <QString>
#include <optional>

// How to reach the server, read from the e-mail options.
struct SmtpSettings {
    QString Host;
    int Port = 25;
    // Log in with these; no login when the user name is empty.
    QString Username;
    QString Password;
    // Security "SSL" or "TLS" of the options: TLS 1.2 or newer, the server's
    // certificate verified. On port 587 the connection starts plain and is
    // switched over with STARTTLS (the submission port's convention); on any
    // other port TLS starts with the first byte.
    bool UseTls = false;
    ProxySetting Proxy;

    bool UsesStartTls() const { return UseTls && Port == 587; }
};

// The settings of `email` and `proxy`. Fails with `error` when a port is not
// a number from 1 to 65535 or the server name is empty or not a host name.
std::optional<SmtpSettings> SmtpSettingsFromOptions(const TEmailOptions &email, const TProxyOptions &proxy,
                                                    QString *error);

struct EmailSendResult {
    bool Sent = false;
    QString Error;
};

// The time the server may take to accept a connection (TLS and proxy
// hand-shakes included) and to answer each command.
inline constexpr int kSmtpConnectTimeoutMs = 10000;
inline constexpr int kSmtpReadTimeoutSeconds = 10;

// Connects, logs in when a user name is set, sends `message` to every
// recipient (one that the server refuses fails the whole message) and
// disconnects. Blocks the calling thread; any thread may call it.
EmailSendResult SendEmail(const SmtpSettings &settings, const EmailMessage &message);
