// quorvane-cli without a desktop: the report settings shown and changed with
// "options", checked with "test-email", and a backup's report sent by the
// command line's own run.
#include "cli/clitestfixture.h"
#include "servers/smtp_server.h"

#include <QJsonArray>

namespace {

class CliEmailTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        QString error;
        m_servers = SmtpServers::Shared(&error);
        ASSERT_NE(m_servers, nullptr) << error.toStdString();
        m_servers->TakeMessages();
        // The data folder trusts the test CA, as a user would trust a home server.
        QDir().mkpath(DataFolder());
        ASSERT_TRUE(QFile::copy(m_servers->CaPath(), DataFolder() + QStringLiteral("/trusted-certificates.pem")));
    }

    // Options set for `listener` with TLS and the login; the password from
    // the environment.
    CliResult Configure(SmtpServers::Listener listener, const QString &port = QString())
    {
        return Cli({QStringLiteral("options"), QStringLiteral("set"),
                    QStringLiteral("Email.SendEmailNotificationWhenFinishedBackup=true"),
                    QStringLiteral("Email.RecipientEmail=ops@example.test, boss@example.test"),
                    QStringLiteral("Email.SMTPHost=") + m_servers->Host(listener),
                    QStringLiteral("Email.SMTPPort=") + (port.isEmpty() ? QString::number(m_servers->Port(listener)) : port),
                    QStringLiteral("Email.Username=") + m_servers->User(), QStringLiteral("Email.Password"),
                    QStringLiteral("Email.Security=2")},
                   {QStringLiteral("QV_SMTP_PASSWORD=") + m_servers->Password()});
    }

    QStringList OptionLines() { return Cli({QStringLiteral("options")}).OutLines(); }

    SmtpServers *m_servers = nullptr;
};

TEST_F(CliEmailTest, OptionsShowAndChangeTheReportSettingsWithoutShowingThePassword)
{
    const CliResult set = Configure(SmtpServers::Tls);
    ASSERT_EQ(set.exitCode, 0) << set;
    const QStringList lines = OptionLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Email.SendEmailNotificationWhenFinishedBackup=true")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Email.SMTPHost=127.0.0.1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Email.SMTPPort=") + QString::number(m_servers->Port(SmtpServers::Tls))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Email.Security=2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Email.Password=***")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Proxy.Password=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Logging.MaxNumberOfLogsForEachJob=20")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(m_servers->Password()));

    // Wrong values change nothing, not even the good ones beside them.
    struct Case {
        const char *name;
        QStringList args;
        QStringList env;
    };
    const Case cases[] = {
        {"a security choice out of range", {"Email.SMTPHost=other.test", "Email.Security=3"}, {}},
        {"a port with letters", {"Email.SMTPPort=58a"}, {}},
        {"a boolean that is not one", {"Proxy.Enabled=maybe"}, {}},
        {"an unknown option", {"Email.Colour=blue"}, {}},
        {"a folder, changed in the window only", {"Logging.PathForLogFiles=/tmp"}, {}},
        {"a password from an unset variable", {"Proxy.Password"}, {}},
        {"no assignment", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli(QStringList{"options", "set"} + c.args, c.env);
        EXPECT_EQ(r.exitCode, 64) << r;
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(OptionLines(), lines);
}

TEST_F(CliEmailTest, TestEmailSendsWithTheSavedSettingsAndSaysWhyItFailed)
{
    ASSERT_EQ(Configure(SmtpServers::StartTls587).exitCode, 0);
    const CliResult sent = Cli({QStringLiteral("test-email")});
    EXPECT_EQ(sent.exitCode, 0) << sent;
    EXPECT_TRUE(sent.out.contains(QStringLiteral("Email has been sent successfully!"))) << sent;
    const QList<SmtpServers::Received> got = m_servers->TakeMessages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Test Email from Quorvane"));
    EXPECT_EQ(got[0].Parsed.value(QStringLiteral("body")).toString(), QStringLiteral("This is a test message."));
    EXPECT_TRUE(got[0].Parsed.value(QStringLiteral("attachments")).toArray().isEmpty());
    EXPECT_EQ(got[0].RcptTos, (QStringList{"ops@example.test", "boss@example.test"}));
    EXPECT_EQ(got[0].Login, m_servers->User());

    // A server that refuses the password.
    ASSERT_EQ(Cli({"options", "set", "Email.Password"}, {"QV_SMTP_PASSWORD=wrong-one"}).exitCode, 0);
    const CliResult refused = Cli({QStringLiteral("test-email")});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Failed to send email to ops@example.test, boss@example.test\n")))
        << refused;
    EXPECT_FALSE(refused.err.contains(QStringLiteral("wrong-one")));
    EXPECT_FALSE(refused.err.contains(QStringLiteral("Google")));
    EXPECT_TRUE(m_servers->TakeMessages().isEmpty());

    // Google's server name brings the app password hint and our page.
    ASSERT_EQ(Cli({"options", "set", "Email.SMTPHost=smtp.gmail.localhost", "Email.SMTPPort=1"}).exitCode, 0);
    const CliResult google = Cli({QStringLiteral("test-email")});
    EXPECT_EQ(google.exitCode, 1) << google;
    EXPECT_TRUE(google.err.contains(QStringLiteral("It looks like Google is your email provider."))) << google;
    EXPECT_TRUE(google.err.contains(QStringLiteral("https://www.quorvane.org/manual/generate-app-password.html")))
        << google;

    // An empty port is not a number.
    ASSERT_EQ(Cli({"options", "set", "Email.SMTPPort="}).exitCode, 0);
    const CliResult invalid = Cli({QStringLiteral("test-email")});
    EXPECT_EQ(invalid.exitCode, 1) << invalid;
    EXPECT_TRUE(invalid.err.contains(QStringLiteral("Please verify SMTP and proxy settings."))) << invalid;
}

TEST_F(CliEmailTest, ABackupFromTheCommandLineSendsItsReport)
{
    ASSERT_EQ(Configure(SmtpServers::Tls).exitCode, 0);
    const QString src = Dir(QStringLiteral("src"));
    Write(src + QStringLiteral("/a.txt"), "a");
    const CliResult created = Cli({"create", "Fotos Ü", "--source", src, "--to", Dir(QStringLiteral("dest"))});
    ASSERT_EQ(created.exitCode, 0) << created;
    const CliResult backup = Cli({QStringLiteral("backup"), QStringLiteral("Fotos Ü")});
    ASSERT_EQ(backup.exitCode, 0) << backup;
    const QList<SmtpServers::Received> got = m_servers->TakeMessages();
    ASSERT_EQ(got.size(), 1) << backup;
    EXPECT_EQ(got[0].Parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Backup Report: Fotos Ü"));
    EXPECT_TRUE(got[0].Parsed.value(QStringLiteral("body")).toString().contains(
        QStringLiteral("Backup job \"Fotos Ü\" is finished. Files copied: 1.")));
    EXPECT_EQ(got[0].Parsed.value(QStringLiteral("attachments")).toArray().size(), 1);
}

} // namespace
