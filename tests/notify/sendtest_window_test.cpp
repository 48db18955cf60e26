// "Send Test" of the options window, driven offscreen against the real SMTP
// servers: the message sent with the window's values (not the saved ones),
// every message the user can see, Google's hint with our help page, and the
// proxy of the window.
#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/tools/optionswindow.h"
#include "servers/reservedport.h"
#include "smtptestfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

// Takes the URLs the program opens in the browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    void open(const QUrl &url) { Opened << url; }
};

class SendTestWindowTest : public ::testing::Test, public SmtpTestBase {
protected:
    void SetUp() override
    {
        SetUpSmtp();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
        // The saved options point elsewhere: the test must use the window's.
        Options() = TOptions();
        Options().Email.SMTPHost = QStringLiteral("saved.invalid");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        TearDownSmtp();
    }

    // The window over these e-mail and proxy values, as the user left them.
    void Fill(const TEmailOptions &email, const TProxyOptions &proxy = {})
    {
        TOptions o;
        o.Email = email;
        o.Proxy = proxy;
        m_window.OptionsToControls(o);
    }

    // Presses "Send Test", answers the boxes with `answers` and returns
    // the texts seen.
    QList<ModalScript::Window> Press(const QList<int> &answers)
    {
        ModalScript script;
        for (int a : answers)
            script.Answer(a);
        QPushButton *send = m_window.findChild<QPushButton *>(QStringLiteral("btSendTest"));
        EXPECT_TRUE(send && send->isEnabled());
        if (send)
            send->click();
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(script.Unexpected(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
        return script.Seen();
    }

    TfrmOptions m_window;
    UrlRecorder m_urls;
};

TEST_F(SendTestWindowTest, ALiveServerGetsTheTestMessageWithTheWindowsValues)
{
    struct Case {
        const char *name;
        SmtpServers::Listener server;
        qint32 security;
        int proxy; // -1 none
    };
    const Case cases[] = {
        {"STARTTLS on 587", SmtpServers::StartTls587, 2, -1},
        {"TLS from the first byte", SmtpServers::Tls, 1, -1},
        {"through the window's SOCKS 5 proxy", SmtpServers::Tls, 2, SmtpServers::Socks5Proxy},
        {"through the window's HTTP proxy", SmtpServers::StartTls587, 2, SmtpServers::HttpProxy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TProxyOptions proxy = c.proxy < 0 ? TProxyOptions() : ProxyFor(SmtpServers::Listener(c.proxy));
        const QString proxyLog = c.proxy < 0 ? QString() : Servers().ProxyLog(SmtpServers::Listener(c.proxy));
        Fill(EmailFor(c.server, c.security, true), proxy);
        const QList<ModalScript::Window> seen = Press({mrOk});
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].Text, QStringLiteral("Email has been sent successfully!"));
        EXPECT_EQ(seen[0].Caption, MessageDialogCaption(mtInformation));
        const SmtpServers::Received got = OnlyMessage();
        EXPECT_EQ(got.Parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Test Email from Quorvane"));
        EXPECT_EQ(got.Parsed.value(QStringLiteral("body")).toString(), QStringLiteral("This is a test message."));
        EXPECT_EQ(got.Parsed.value(QStringLiteral("from_address")).toString(), Servers().User());
        EXPECT_TRUE(got.Parsed.value(QStringLiteral("attachments")).toArray().isEmpty());
        EXPECT_EQ(got.Login, Servers().User());
        if (c.proxy >= 0) {
            EXPECT_TRUE(Servers().ProxyLog(SmtpServers::Listener(c.proxy)).mid(proxyLog.size())
                            .contains(QString::number(Servers().Port(c.server))));
        }
    }
}

TEST_F(SendTestWindowTest, AFailureShowsTheRecipientAndTheReason)
{
    ReservedPort dead;
    TEmailOptions e = EmailFor(SmtpServers::Plain, 0, true);
    e.RecipientEmail = QStringLiteral("ops@example.test, boss@example.test");
    e.SMTPPort = QString::number(dead.port());
    Fill(e);
    const QList<ModalScript::Window> seen = Press({mrOk});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Caption, MessageDialogCaption(mtError));
    EXPECT_TRUE(seen[0].Text.startsWith(QStringLiteral("Failed to send email to ops@example.test, boss@example.test\n")))
        << seen[0].Text.toStdString();
    EXPECT_TRUE(seen[0].Text.contains(QStringLiteral("Couldn't connect"))) << seen[0].Text.toStdString();
    EXPECT_TRUE(m_urls.Opened.isEmpty());

    // A wrong password: the reason, never the password.
    Fill(EmailFor(SmtpServers::PlainAuth, 0, true));
    TOptions o;
    o.Email = EmailFor(SmtpServers::PlainAuth, 0, true);
    o.Email.Password = QStringLiteral("typo-pässword");
    m_window.OptionsToControls(o);
    const QList<ModalScript::Window> refused = Press({mrOk});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].Text.contains(QStringLiteral("Login denied"))) << refused[0].Text.toStdString();
    EXPECT_FALSE(refused[0].Text.contains(QStringLiteral("typo-pässword")));
    EXPECT_TRUE(Servers().TakeMessages().isEmpty());
}

TEST_F(SendTestWindowTest, GooglesServerBringsTheAppPasswordHintAndOurPage)
{
    ReservedPort dead;
    TEmailOptions e = EmailFor(SmtpServers::Plain, 2, true);
    // curl takes every name under "localhost" for this machine, so Google's
    // name fails fast here without asking a name server.
    e.SMTPHost = QStringLiteral("SMTP.Gmail.localhost");
    e.SMTPPort = QString::number(dead.port());
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        SCOPED_TRACE(answer);
        m_urls.Opened.clear();
        Fill(e);
        const QList<ModalScript::Window> seen = Press({mrOk, answer});
        ASSERT_EQ(seen.size(), 2);
        EXPECT_TRUE(seen[0].Text.startsWith(QStringLiteral("Failed to send email to admin@example.test\n")));
        EXPECT_EQ(seen[1].Caption, MessageDialogCaption(mtWarning));
        EXPECT_EQ(seen[1].Text,
                  QStringLiteral("It looks like Google is your email provider. By default, Google blocks access to "
                                 "email account from desktop applications.\n\nYou must generate a special App Password "
                                 "in your Google Account, and use it here instead of your actual gmail password.\n\n"
                                 "Click \"OK\" and learn the instruction."));
        EXPECT_EQ(seen[1].Buttons, (QStringList{"OK", "Cancel"}));
        if (answer == mrOk) {
            EXPECT_EQ(m_urls.Opened,
                      QList<QUrl>{QUrl(QStringLiteral("https://www.quorvane.org/manual/generate-app-password.html"))});
        } else {
            EXPECT_TRUE(m_urls.Opened.isEmpty());
        }
    }
}

TEST_F(SendTestWindowTest, APortThatIsNotANumberStopsBeforeSending)
{
    struct Case {
        const char *name;
        QString smtpPort;
        bool proxy;
        QString proxyPort;
    };
    const Case cases[] = {
        {"an empty server port", QString(), false, QString()},
        {"an empty proxy port with the proxy on", QStringLiteral("25"), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEmailOptions e = EmailFor(SmtpServers::Plain, 0, false);
        e.SMTPPort = c.smtpPort;
        TProxyOptions p = ProxyFor(SmtpServers::HttpProxy);
        p.Enabled = c.proxy;
        p.Port = c.proxyPort;
        Fill(e, p);
        const QList<ModalScript::Window> seen = Press({mrOk});
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].Text, QStringLiteral("Please verify SMTP and proxy settings."));
        EXPECT_EQ(seen[0].Caption, MessageDialogCaption(mtError));
    }
    EXPECT_TRUE(Servers().TakeMessages().isEmpty());
}

} // namespace

#include "sendtest_window_test.moc"
