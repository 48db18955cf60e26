#pragma once
// The SMTP servers of the e-mail tests (aiosmtpd, tests/servers/smtp_server.py)
// and the two proxies, started once per test program on first use:
//
//   Plain          no TLS, no login
//   PlainAuth      no TLS, login required
//   PlainOptional  no TLS, login offered but not needed
//   StartTls587    port 587 on a loopback address of its own (127.x.y.z), so
//                  that test programs running side by side never compete for
//                  it; STARTTLS and a login required
//   StartTlsOther  STARTTLS required, on a port other than 587
//   Tls            TLS from the first byte, login required
//   Silent         accepts connections and never answers
//
// The login is User() / Password(). The TLS servers' certificate is signed
// by the test CA (CaPath()), for 127.0.0.1 and the 587 address; a test trusts
// it by copying CaPath() to the data folder's "trusted-certificates.pem".
// Every message received is parsed back with Python's email package.
#include "servers/loopbackserver.h"
#include "servers/reservedport.h"
#include "servers/testca.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class SmtpServers {
public:
    enum Listener { Plain, PlainAuth, PlainOptional, StartTls587, StartTlsOther, Tls, Silent, HttpProxy, Socks5Proxy };

    // The servers of this test program; started on the first call. False
    // with `error` when they cannot be started.
    static SmtpServers *Shared(QString *error);

    QString Host(Listener l) const;
    int Port(Listener l) const;
    QString User() const { return QStringLiteral("reports@example.test"); }
    QString Password() const { return QStringLiteral("s3cret-pässword"); }
    // The SOCKS 5 proxy wants this login.
    QString ProxyUser() const { return QStringLiteral("qv"); }
    QString ProxyPassword() const { return QStringLiteral("proxy-secret"); }
    QString CaPath() const { return m_ca.CaPath(); }

    struct Received {
        QString Listener;      // the listener's name ("Tls", ...)
        QString MailFrom;      // the envelope sender
        QStringList RcptTos;   // the envelope recipients
        QString Login;         // the user name that logged in, empty without
        QString RawPath;       // the message as received
        QJsonObject Parsed;    // parse_mail.py's view of it
    };
    // The messages received since the last call, oldest first.
    QList<Received> TakeMessages();
    // The servers' own log (AUTH attempts) and each proxy's log.
    QString ServerLog() const;
    QString ProxyLog(Listener proxy) const;

    // Parses a message file with parse_mail.py; an empty object (and a test
    // failure) when that fails.
    static QJsonObject ParseMail(const QString &path);

private:
    bool Start(QString *error);
    static QString Name(Listener l);

    QString m_dir;
    QString m_altAddress;
    TestCa m_ca;
    ReservedPort m_ports[9];
    LoopbackServer m_smtp, m_httpProxy, m_socks;
    int m_taken = 0;
};
