#pragma once
// The e-mail tests' common ground: the shared SMTP servers, a private data
// folder that trusts the test CA, and e-mail options pointing at one of the
// servers.
#include "net/tlstrust.h"
#include "options/options.h"
#include "platform/folders.h"
#include "servers/smtp_server.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

class SmtpTestBase {
protected:
    // Starts (once) the servers and gives the test a data folder of its own.
    void SetUpSmtp()
    {
        QString error;
        m_servers = SmtpServers::Shared(&error);
        ASSERT_NE(m_servers, nullptr) << error.toStdString();
        static int n = 0;
        m_data = TestEnv::Root() + QStringLiteral("/mail-data-%1").arg(++n);
        QDir().mkpath(m_data);
        Folders::SetDataFolderOverride(m_data);
        TrustTestCa();
        m_servers->TakeMessages(); // what earlier tests left
    }
    void TearDownSmtp() { Folders::SetDataFolderOverride(QString()); }

    void TrustTestCa()
    {
        QFile::remove(TlsTrust::UserCertificatesPath());
        ASSERT_TRUE(QFile::copy(m_servers->CaPath(), TlsTrust::UserCertificatesPath()));
    }
    void DistrustTestCa() { QFile::remove(TlsTrust::UserCertificatesPath()); }

    SmtpServers &Servers() { return *m_servers; }

    // E-mail options for `listener` with `security`; with a login when
    // `login` is set.
    TEmailOptions EmailFor(SmtpServers::Listener listener, qint32 security, bool login)
    {
        TEmailOptions e;
        e.SendEmailNotificationWhenFinishedBackup = true;
        e.RecipientEmail = QStringLiteral("admin@example.test");
        e.SMTPHost = m_servers->Host(listener);
        e.SMTPPort = QString::number(m_servers->Port(listener));
        e.Security = security;
        if (login) {
            e.Username = m_servers->User();
            e.Password = m_servers->Password();
        }
        return e;
    }
    TProxyOptions ProxyFor(SmtpServers::Listener proxy)
    {
        TProxyOptions p;
        p.Enabled = true;
        p.PrType = proxy == SmtpServers::HttpProxy ? 0 : 2;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = QString::number(m_servers->Port(proxy));
        if (proxy == SmtpServers::Socks5Proxy) {
            p.Username = m_servers->ProxyUser();
            p.Password = m_servers->ProxyPassword();
        }
        return p;
    }

    // The one message received since the last call.
    SmtpServers::Received OnlyMessage()
    {
        const QList<SmtpServers::Received> got = m_servers->TakeMessages();
        EXPECT_EQ(got.size(), 1);
        return got.value(0);
    }

    SmtpServers *m_servers = nullptr;
    QString m_data;
};
