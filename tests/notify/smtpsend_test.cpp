// The SMTP client against real servers on loopback: every connection kind
// (plain, STARTTLS on 587, TLS from the first byte on another port, through
// each proxy), the message as a mail program reads it back (Python's email
// package), and the failures a user meets.
#include "notify/emailmessage.h"
#include "notify/smtpclient.h"
#include "servers/reservedport.h"
#include "smtptestfixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class SmtpSendTest : public ::testing::Test, public SmtpTestBase {
protected:
    void SetUp() override { SetUpSmtp(); }
    void TearDown() override { TearDownSmtp(); }

    EmailSendResult Send(const TEmailOptions &email, const EmailMessage &m, const TProxyOptions &proxy = {})
    {
        QString error;
        const std::optional<SmtpSettings> s = SmtpSettingsFromOptions(email, proxy, &error);
        if (!s)
            return {false, error};
        return SendEmail(*s, m);
    }

    static EmailMessage Sample()
    {
        EmailMessage m;
        m.SenderName = QStringLiteral("Quorvane");
        m.SenderAddress = QStringLiteral("reports@example.test");
        m.Recipients = {QStringLiteral("admin@example.test")};
        m.Subject = QStringLiteral("Backup Report: Fotos");
        m.Body = QStringLiteral("12:00:00: Backup job \"Fotos\" is finished. Files copied: 3.");
        return m;
    }
};

QStringList ToList(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

TEST_F(SmtpSendTest, EveryConnectionKindDeliversTheMessageWithItsLogin)
{
    struct Case {
        const char *name;
        SmtpServers::Listener server;
        qint32 security;
        bool login;
        int proxy; // -1 none, else the proxy listener
    };
    const Case cases[] = {
        {"plain, no login", SmtpServers::Plain, 0, false, -1},
        {"plain with a login", SmtpServers::PlainAuth, 0, true, -1},
        {"\"TLS\" on 587: STARTTLS", SmtpServers::StartTls587, 2, true, -1},
        {"\"SSL\" on 587: STARTTLS too, never SSLv3", SmtpServers::StartTls587, 1, true, -1},
        {"\"TLS\" on another port: TLS from the first byte", SmtpServers::Tls, 2, true, -1},
        {"\"SSL\" on another port", SmtpServers::Tls, 1, true, -1},
        {"TLS through the HTTP proxy", SmtpServers::Tls, 2, true, SmtpServers::HttpProxy},
        {"STARTTLS through the SOCKS 5 proxy", SmtpServers::StartTls587, 2, true, SmtpServers::Socks5Proxy},
        {"plain through the HTTP proxy", SmtpServers::Plain, 0, false, SmtpServers::HttpProxy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TProxyOptions proxy =
            c.proxy < 0 ? TProxyOptions() : ProxyFor(static_cast<SmtpServers::Listener>(c.proxy));
        const QString proxyLogBefore =
            c.proxy < 0 ? QString() : Servers().ProxyLog(static_cast<SmtpServers::Listener>(c.proxy));
        const EmailSendResult r = Send(EmailFor(c.server, c.security, c.login), Sample(), proxy);
        ASSERT_TRUE(r.Sent) << r.Error.toStdString();
        const SmtpServers::Received got = OnlyMessage();
        EXPECT_EQ(got.Listener, QStringList({"Plain", "PlainAuth", "PlainOptional", "StartTls587", "StartTlsOther",
                                             "Tls"})
                                    .value(c.server));
        EXPECT_EQ(got.Login, c.login ? Servers().User() : QString());
        EXPECT_EQ(got.Parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Backup Report: Fotos"));
        if (c.proxy >= 0) {
            // The proxy's log names the server it was asked to reach.
            const QString log = Servers().ProxyLog(static_cast<SmtpServers::Listener>(c.proxy)).mid(proxyLogBefore.size());
            EXPECT_TRUE(log.contains(QString::number(Servers().Port(c.server)))) << log.toStdString();
        }
    }
}

TEST_F(SmtpSendTest, TheMessageReadsBackWithItsLettersRecipientsAndAttachment)
{
    EmailMessage m = Sample();
    // Long enough for several encoded words, with letters of three scripts,
    // an emoji (two UTF-16 units) and a line break that must not end the header.
    m.Subject = QStringLiteral("Backup Report: Büro-Dokumente – Größe 東京の写真 😀 and a rather long tail\r\nBcc: x@y");
    m.Body = QStringLiteral("09:15:00: Backup job \"Büro 東京\" is finished. Files copied: 1.\n.\nline after a dot");
    m.Recipients = SplitRecipients(QStringLiteral(" admin@example.test, second@example.test ;third@example.test,"));
    QByteArray log;
    for (int i = 0; i < 2000; ++i)
        log += "12:00:00: Copying the file: /home/jörg/Документы/" + QByteArray::number(i) + ".txt\r\n";
    m.Attachment = EmailAttachment{QStringLiteral("2024-05-01 15;30;00.txt"), log};
    const EmailSendResult r = Send(EmailFor(SmtpServers::Tls, 2, true), m);
    ASSERT_TRUE(r.Sent) << r.Error.toStdString();
    const SmtpServers::Received got = OnlyMessage();
    const QJsonObject &p = got.Parsed;
    EXPECT_EQ(p.value(QStringLiteral("subject")).toString(),
              QStringLiteral("Backup Report: Büro-Dokumente – Größe 東京の写真 😀 and a rather long tail  Bcc: x@y"));
    EXPECT_EQ(p.value(QStringLiteral("from_name")).toString(), QStringLiteral("Quorvane"));
    EXPECT_EQ(p.value(QStringLiteral("from_address")).toString(), QStringLiteral("reports@example.test"));
    const QStringList recipients{"admin@example.test", "second@example.test", "third@example.test"};
    EXPECT_EQ(ToList(p.value(QStringLiteral("to"))), recipients);
    EXPECT_EQ(got.RcptTos, recipients);
    EXPECT_EQ(got.MailFrom, QStringLiteral("reports@example.test"));
    EXPECT_TRUE(p.value(QStringLiteral("date_present")).toBool());
    EXPECT_EQ(p.value(QStringLiteral("content_type")).toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(p.value(QStringLiteral("body_charset")).toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(p.value(QStringLiteral("body")).toString(), m.Body);
    const QJsonArray attachments = p.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("2024-05-01 15;30;00.txt"));
    EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject().value(QStringLiteral("content")).toString().toLatin1()), log);
    EXPECT_TRUE(p.value(QStringLiteral("defects")).toArray().isEmpty())
        << QJsonDocument(p.value(QStringLiteral("defects")).toArray()).toJson().toStdString();
    // The subject is folded into lines a mail program takes.
    bool inSubject = false;
    for (const QByteArray &line : TestEnv::ReadFile(got.RawPath).split('\n')) {
        if (line.trimmed().isEmpty())
            break;
        inSubject = line.startsWith("Subject:") || (inSubject && line.startsWith(' '));
        if (inSubject) {
            EXPECT_LE(line.trimmed().size(), 78) << line.toStdString();
        }
    }
}

TEST_F(SmtpSendTest, WithoutAUserNameNoLoginIsTried)
{
    // The server offers a login but takes mail without one.
    const EmailSendResult r = Send(EmailFor(SmtpServers::PlainOptional, 0, false), Sample());
    ASSERT_TRUE(r.Sent) << r.Error.toStdString();
    EXPECT_TRUE(OnlyMessage().Login.isEmpty());
    EXPECT_FALSE(Servers().ServerLog().contains(QStringLiteral("AUTH PlainOptional")));
    // (No earlier test logs in there: this is the only test that uses it
    // with a user name, and only below.)
    // And a user name with a server that wants the login does log in.
    ASSERT_TRUE(Send(EmailFor(SmtpServers::PlainOptional, 0, true), Sample()).Sent);
    EXPECT_EQ(OnlyMessage().Login, Servers().User());
}

TEST_F(SmtpSendTest, TheSecurityChoiceFollowsThePort)
{
    struct Case {
        const char *name;
        SmtpServers::Listener server;
        qint32 security;
    };
    // Each would be delivered with the other kind of TLS, so a failure shows
    // which kind was used.
    const Case cases[] = {
        {"a STARTTLS server on a port other than 587 gets TLS from the first byte", SmtpServers::StartTlsOther, 2},
        {"a TLS server without security", SmtpServers::Tls, 0},
        {"a server that wants STARTTLS, without security", SmtpServers::StartTls587, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EmailSendResult r = Send(EmailFor(c.server, c.security, c.server != SmtpServers::StartTlsOther), Sample());
        EXPECT_FALSE(r.Sent);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_TRUE(Servers().TakeMessages().isEmpty());
    }
}

TEST_F(SmtpSendTest, FailuresSayWhyAndNeverShowThePassword)
{
    ReservedPort dead; // held, never listening
    struct Case {
        const char *name;
        SmtpServers::Listener server;
        qint32 security;
        bool login;
        QString password;
        bool trust;
        QString port; // empty: the server's
        QString expected;
    };
    const QString wrong = QStringLiteral("wrong-pässword-123");
    const qsizetype logBefore = Servers().ServerLog().size();
    const Case cases[] = {
        {"a wrong password", SmtpServers::PlainAuth, 0, true, wrong, true, {}, QStringLiteral("Login denied")},
        {"no user name where the server wants a login", SmtpServers::PlainAuth, 0, false, {}, true, {}, {}},
        {"nobody listening", SmtpServers::Plain, 0, false, {}, true, QString::number(dead.port()),
         QStringLiteral("Couldn't connect")},
        {"a certificate nobody trusts", SmtpServers::Tls, 2, true, wrong, false, {},
         QStringLiteral("The certificate of 127.0.0.1 could not be verified")},
        {"an untrusted certificate after STARTTLS", SmtpServers::StartTls587, 2, true, wrong, false, {},
         QStringLiteral("could not be verified")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.trust ? TrustTestCa() : DistrustTestCa();
        TEmailOptions e = EmailFor(c.server, c.security, c.login);
        if (!c.password.isEmpty())
            e.Password = c.password;
        if (!c.port.isEmpty())
            e.SMTPPort = c.port;
        const EmailSendResult r = Send(e, Sample());
        EXPECT_FALSE(r.Sent);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_TRUE(r.Error.contains(c.expected)) << r.Error.toStdString();
        EXPECT_FALSE(r.Error.contains(wrong));
        EXPECT_FALSE(r.Error.contains(Servers().Password()));
        EXPECT_TRUE(Servers().TakeMessages().isEmpty());
    }
    // The untrusted server never saw the password: it was not sent before
    // the certificate was checked.
    const QString log = Servers().ServerLog().mid(logBefore);
    EXPECT_FALSE(log.contains(QStringLiteral("AUTH Tls"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("AUTH StartTls587"))) << log.toStdString();
}

TEST_F(SmtpSendTest, ASilentServerEndsTheAttemptWithATimeOut)
{
    const EmailSendResult r = Send(EmailFor(SmtpServers::Silent, 0, false), Sample());
    EXPECT_FALSE(r.Sent);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("timed out"), Qt::CaseInsensitive)
                || r.Error.contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
        << r.Error.toStdString();
}

TEST(SmtpSettings, AreCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char *name;
        QString host, port, proxyPort;
        bool proxy;
        bool valid;
        QString error;
    };
    const Case cases[] = {
        {"a port that is not a number", "mail.test", "58x", "", false, false, "'58x' is not a valid integer value"},
        {"an empty port", "mail.test", "", "", false, false, "is not a valid integer value"},
        {"a port out of range", "mail.test", "70000", "", false, false, "is not a valid integer value"},
        {"an empty server", " ", "25", "", false, false, "No SMTP server is set."},
        {"a server name with a slash", "mail.test/x", "25", "", false, false, "is not a valid server name"},
        {"a proxy port that is not a number", "mail.test", "25", "80a", true, false, "'80a' is not a valid integer value"},
        {"good, with blanks around", " mail.test ", " 587 ", "", false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEmailOptions e;
        e.SMTPHost = c.host;
        e.SMTPPort = c.port;
        e.Security = 2;
        TProxyOptions p;
        p.Enabled = c.proxy;
        p.Host = QStringLiteral("proxy.test");
        p.Port = c.proxyPort;
        QString error;
        const std::optional<SmtpSettings> s = SmtpSettingsFromOptions(e, p, &error);
        ASSERT_EQ(s.has_value(), c.valid) << error.toStdString();
        if (s) {
            EXPECT_EQ(s->Host, QStringLiteral("mail.test"));
            EXPECT_TRUE(s->UsesStartTls());
        } else {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        }
    }
}

TEST(EmailAddresses, RecipientsAreSplitAndAddressesThatCouldInjectAreRefused)
{
    EXPECT_EQ(SplitRecipients(QStringLiteral("a@x.test, b@x.test;;c@x.test ,")),
              (QStringList{"a@x.test", "b@x.test", "c@x.test"}));
    EXPECT_TRUE(SplitRecipients(QStringLiteral(" , ")).isEmpty());
    for (const char *bad : {"", "nobody", "a@b@c", "a@x.test\r\nBcc: e@x.test", "<a@x.test>", "a b@x.test", "@x.test"})
        EXPECT_FALSE(IsUsableAddress(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"a@x.test", "jörg@bücher.test", "first.last+tag@example.com"})
        EXPECT_TRUE(IsUsableAddress(QString::fromUtf8(good))) << good;

    SmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    EmailMessage m;
    m.Recipients = {QStringLiteral("a@x.test\r\nRCPT TO:<evil@x.test>")};
    EmailSendResult r = SendEmail(s, m);
    EXPECT_FALSE(r.Sent);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("is not a valid e-mail address"))) << r.Error.toStdString();
    m.Recipients.clear();
    r = SendEmail(s, m);
    EXPECT_FALSE(r.Sent);
    EXPECT_EQ(r.Error, QStringLiteral("No recipient is set."));
}

} // namespace
