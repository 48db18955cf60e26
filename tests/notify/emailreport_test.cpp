// The e-mail report of real backup runs: when it is sent, what it carries
// (the final line, the newest run log, the job's name in any letters), and
// what a report that cannot be sent leaves behind: one event line, and the
// run's own result unchanged.
#include "engine/enginetestutil.h"
#include "notify/emailreport.h"
#include "servers/reservedport.h"
#include "smtptestfixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

using namespace EngineTest;

namespace {

class EmailReportTest : public ::testing::Test, public EngineFixture, public SmtpTestBase {
protected:
    EmailReportTest() : EngineFixture("local") {}

    void SetUp() override
    {
        SetUpEngine();
        QString error;
        m_servers = SmtpServers::Shared(&error);
        ASSERT_NE(m_servers, nullptr) << error.toStdString();
        TrustTestCa(); // into the engine's data folder
        m_servers->TakeMessages();
        InstallEmailReportSender();
    }
    void TearDown() override
    {
        QObject::disconnect(m_connection);
        TearDownEngine();
    }

    void ReportTo(SmtpServers::Listener server, qint32 security, bool login, bool onlyIfCancelled = false)
    {
        Options().Email = EmailFor(server, security, login);
        Options().Email.SendOnlyIfJobIscancelledDueToErrors = onlyIfCancelled;
    }

    // Calls `action` once on the worker when `when` holds.
    void OnWorker(std::function<bool()> when, std::function<void()> action)
    {
        m_fired = false;
        m_connection = QObject::connect(
            &Job(), &TJob::Changed, &Job(),
            [this, when = std::move(when), action = std::move(action)] {
                if (QThread::currentThread() == QCoreApplication::instance()->thread() || m_fired || !when())
                    return;
                m_fired = true;
                action();
            },
            Qt::DirectConnection);
    }

    QString FinalLine()
    {
        for (const QString &line : Job().RunLogSnapshot()) {
            if (line.contains(QStringLiteral("Backup job")) || line.contains(QStringLiteral("Backup is cancelled.")))
                return line;
        }
        return {};
    }

    QStringList ReportFailureEvents()
    {
        QStringList out;
        for (const QString &e : EventTexts()) {
            if (e.startsWith(QStringLiteral("Failed to send the e-mail report of ")))
                out << e;
        }
        return out;
    }

    std::atomic<bool> m_fired{false};
    QMetaObject::Connection m_connection;
};

TEST_F(EmailReportTest, TheReportCarriesTheFinalLineAndTheNewestLogOfTheRun)
{
    const QString name = QStringLiteral("Büro – 東京 😀");
    Job().stJobName = name;
    Write("Data/a.txt", "a");
    Job().Settings.Sources.List = {Folder("Data")};
    ReportTo(SmtpServers::StartTls587, 2, true);
    RunBackup(); // an earlier log, which must not be the one attached
    Servers().TakeMessages();
    Write("Data/b.txt", "b");
    RunBackup();
    ASSERT_EQ(Job().LogList.size(), 2);

    const SmtpServers::Received got = OnlyMessage();
    const QJsonObject &p = got.Parsed;
    EXPECT_EQ(p.value(QStringLiteral("subject")).toString(), QStringLiteral("Backup Report: ") + name);
    EXPECT_EQ(p.value(QStringLiteral("from_name")).toString(), QStringLiteral("Quorvane"));
    EXPECT_EQ(p.value(QStringLiteral("from_address")).toString(), Servers().User());
    EXPECT_EQ(got.Login, Servers().User());
    const QString finalLine = FinalLine();
    ASSERT_TRUE(finalLine.contains(QStringLiteral("is finished. Files copied: 1.")));
    EXPECT_EQ(p.value(QStringLiteral("body")).toString(), finalLine);
    const QJsonArray attachments = p.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value(QStringLiteral("name")).toString(), Job().LogList.last() + ".txt");
    EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject().value(QStringLiteral("content")).toString().toLatin1()),
              ReadBytes(Job().LogFilePath(Job().LogList.last())));
    EXPECT_TRUE(ReportFailureEvents().isEmpty());
}

TEST_F(EmailReportTest, WhenARunSendsItsReport)
{
    struct Case {
        const char *name;
        bool reportsOn;
        bool onlyIfCancelled;
        enum { Clean, CancelledByUser, NotConnected } run;
        const char *body; // the report's text without its time, or null for none
    };
    const Case cases[] = {
        {"a finished run", true, false, Case::Clean, "Backup job \"Job\" is finished. Files copied: 12."},
        {"a finished run, reports only for cancelled runs", true, true, Case::Clean, nullptr},
        {"a run the user cancelled, reports only for cancelled runs", true, true, Case::CancelledByUser,
         "Backup is cancelled."},
        {"a run that could not connect, reports only for cancelled runs", true, true, Case::NotConnected,
         "ERROR: The directory does not exist: "},
        {"a run that could not connect, reports off", false, false, Case::NotConnected, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpEngine();
        InstallEmailReportSender();
        TrustTestCa();
        ReportTo(SmtpServers::Plain, 0, false, c.onlyIfCancelled);
        Options().Email.SendEmailNotificationWhenFinishedBackup = c.reportsOn;
        for (int i = 0; i < 12; ++i)
            Write(QStringLiteral("Data/f%1.txt").arg(i), QByteArray(100, 'x'));
        Job().Settings.Sources.List = {Folder("Data")};
        if (c.run == Case::NotConnected)
            Job().DestinationSettings.LocalOrExternalDrive.Disk = Root() + "/no-such-drive";
        if (c.run == Case::CancelledByUser)
            OnWorker([this] { return Job().CurrentBackupFilesProcessed.load() >= 2; }, [this] { Job().Cancel(); });
        RunBackup();
        QObject::disconnect(m_connection);
        EXPECT_EQ(Job().LastJobResult.Cancelled, c.run != Case::Clean);
        const QList<SmtpServers::Received> got = Servers().TakeMessages();
        if (!c.body) {
            EXPECT_TRUE(got.isEmpty());
        } else {
            ASSERT_EQ(got.size(), 1);
            const QString body = Untimed({got[0].Parsed.value(QStringLiteral("body")).toString()}).value(0);
            EXPECT_TRUE(body.startsWith(QString::fromUtf8(c.body))) << body.toStdString();
            EXPECT_EQ(got[0].Parsed.value(QStringLiteral("attachments")).toArray().size(), 1);
        }
        EXPECT_TRUE(ReportFailureEvents().isEmpty());
        TearDownEngine();
    }
}

TEST_F(EmailReportTest, AReportThatCannotBeSentLeavesOneEventAndTheRunAsItWas)
{
    ReservedPort dead;
    struct Case {
        const char *name;
        SmtpServers::Listener server;
        qint32 security;
        bool trust;
        QString password;
        QString reason;
    };
    const Case cases[] = {
        {"a wrong password", SmtpServers::PlainAuth, 0, true, QStringLiteral("not-the-pässword"),
         QStringLiteral("Login denied")},
        {"nobody listening", SmtpServers::Plain, 0, true, {}, QStringLiteral("Couldn't connect")},
        {"a certificate nobody trusts", SmtpServers::Tls, 2, false, {}, QStringLiteral("could not be verified")},
        // Accepts the connection and never answers: the run waits for the
        // read time-out, not for ever.
        {"a server that never answers", SmtpServers::Silent, 0, true, {}, QStringLiteral("time")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpEngine();
        InstallEmailReportSender();
        c.trust ? TrustTestCa() : DistrustTestCa();
        ReportTo(c.server, c.security, true);
        if (!c.password.isEmpty())
            Options().Email.Password = c.password;
        if (c.reason == QStringLiteral("Couldn't connect"))
            Options().Email.SMTPPort = QString::number(dead.port());
        Write("Data/a.txt", "a");
        Job().Settings.Sources.List = {Folder("Data")};
        RunBackup(); // returns only once the run has ended, report included

        EXPECT_FALSE(Job().LastJobResult.Cancelled);
        EXPECT_EQ(Errors(), 0);
        EXPECT_TRUE(FinalLine().contains(QStringLiteral("Backup job \"Job\" is finished. Files copied: 1.")));
        const QStringList events = ReportFailureEvents();
        ASSERT_EQ(events.size(), 1) << events.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(events[0].startsWith(QStringLiteral("Failed to send the e-mail report of \"Job\": ")));
        EXPECT_TRUE(events[0].contains(c.reason, Qt::CaseInsensitive)) << events[0].toStdString();
        EXPECT_FALSE(events[0].contains(Options().Email.Password));
        // The run log on disk knows nothing of the report.
        const QByteArray log = ReadBytes(Job().LogFilePath(Job().LogList.last()));
        EXPECT_FALSE(log.contains("e-mail")) << log.toStdString();
        EXPECT_TRUE(Servers().TakeMessages().isEmpty());
        TearDownEngine();
    }
}

TEST_F(EmailReportTest, ALogOfTwoMebibytesOrMoreIsLeftOutAndTheMessageStillGoes)
{
    struct Case {
        const char *name;
        qint64 size;
        bool attached;
    };
    const Case cases[] = {
        {"one byte under 2 MiB", kMaxAttachedLogBytes - 1, true},
        {"exactly 2 MiB", kMaxAttachedLogBytes, false},
        {"over 2 MiB", kMaxAttachedLogBytes + 4096, false},
    };
    ReportTo(SmtpServers::Tls, 2, true);
    Job().OptionsToJobOptions();
    ASSERT_TRUE(Job().EnsureLogFolder());
    int day = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stamp = QStringLiteral("2024-05-0%1 10;00;00").arg(++day);
        QByteArray content(c.size, 'L');
        content[0] = 'F';
        TestEnv::WriteFile(Job().LogFilePath(stamp), content);
        Job().LogList = {QStringLiteral("2024-04-30 10;00;00"), stamp};
        EXPECT_EQ(NewestRunLogAttachment(Job()).has_value(), c.attached);
        QString error;
        ASSERT_TRUE(SendNotificationToEmail(Job(), QStringLiteral("10:00:00: done"), &error)) << error.toStdString();
        const QJsonArray attachments = OnlyMessage().Parsed.value(QStringLiteral("attachments")).toArray();
        ASSERT_EQ(attachments.size(), c.attached ? 1 : 0);
        if (c.attached) {
            EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject().value(QStringLiteral("content")).toString().toLatin1()),
                      content);
        }
    }
    // No log at all: no attachment either.
    Job().LogList = {QStringLiteral("2020-01-01 00;00;00")};
    EXPECT_FALSE(NewestRunLogAttachment(Job()).has_value());
    Job().LogList.clear();
    EXPECT_FALSE(NewestRunLogAttachment(Job()).has_value());
}

TEST_F(EmailReportTest, WithoutAUserNameTheReportGoesWithoutLoginFromItsFirstRecipient)
{
    ReportTo(SmtpServers::PlainOptional, 0, false);
    Options().Email.RecipientEmail = QStringLiteral("first@example.test, second@example.test");
    Job().OptionsToJobOptions();
    QString error;
    ASSERT_TRUE(SendNotificationToEmail(Job(), QStringLiteral("done"), &error)) << error.toStdString();
    const SmtpServers::Received got = OnlyMessage();
    EXPECT_TRUE(got.Login.isEmpty());
    EXPECT_EQ(got.MailFrom, QStringLiteral("first@example.test"));
    EXPECT_EQ(got.RcptTos, (QStringList{"first@example.test", "second@example.test"}));
}

TEST(RunReportRules, FollowTheOptionsAndHowTheRunEnded)
{
    struct Case {
        const char *name;
        bool on, onlyIfCancelled;
        enum { Finished, FinishedWithErrors, Cancelled, NotConnected } end;
        bool sent;
    };
    const Case cases[] = {
        {"reports off", false, false, Case::Finished, false},
        {"reports off, not connected", false, true, Case::NotConnected, false},
        {"a finished run", true, false, Case::Finished, true},
        {"finished with errors, not cancelled, only if cancelled", true, true, Case::FinishedWithErrors, false},
        {"cancelled, only if cancelled", true, true, Case::Cancelled, true},
        {"not connected, only if cancelled", true, true, Case::NotConnected, true},
        {"cancelled", true, false, Case::Cancelled, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TJob_FilesAndFolders job(QStringLiteral("J"));
        job.JobOptions.Email.SendEmailNotificationWhenFinishedBackup = c.on;
        job.JobOptions.Email.SendOnlyIfJobIscancelledDueToErrors = c.onlyIfCancelled;
        QStringList sent;
        SetRunReportSender([&sent](TJob &, const QString &text) { sent << text; });
        if (c.end == Case::NotConnected)
            SendConnectionFailureReport(job, QStringLiteral("ERROR: x"));
        else
            SendRunReportIfWanted(job, QStringLiteral("line"), c.end == Case::Cancelled);
        EXPECT_EQ(sent.size(), c.sent ? 1 : 0);
        SetRunReportSender({});
    }
}

} // namespace
