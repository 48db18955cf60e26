#include "ftpwindowtest.h"

#include "gui/common/modalrun.h"
#include "gui/common/modalscript.h"
#include "gui/ftp/ftpclientwindow.h"
#include "net/tlstrust.h"
#include "platform/folders.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {
struct Shared {
    TestCa ca;
    std::unique_ptr<FtpTestServer> server;
    QString error;
};

Shared &shared()
{
    static Shared *s = [] {
        auto *s = new Shared;
        if (!s->ca.Create(TestEnv::Root() + QStringLiteral("/ftp-ca"), &s->error))
            return s;
        s->server = std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::TrustedCertificate}, &s->ca);
        s->server->Start(&s->error);
        return s;
    }();
    return *s;
}
} // namespace

void FtpWindowTest::SetUp()
{
    Shared &s = shared();
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    static int count = 0;
    m_data = TestEnv::Root() + QStringLiteral("/data-%1").arg(++count);
    QDir().mkpath(m_data);
    Folders::SetDataFolderOverride(m_data);
    ASSERT_TRUE(QFile::copy(s.ca.CaPath(), TlsTrust::UserCertificatesPath()));
    Options() = TOptions();
}

void FtpWindowTest::TearDown()
{
    Options() = TOptions();
    Folders::SetDataFolderOverride(QString());
}

FtpTestServer &FtpWindowTest::Server()
{
    return *shared().server;
}

TFTPAccount FtpWindowTest::ServerAccount(const QString &name, bool ftps)
{
    TFTPAccount a;
    a.AccName = name;
    a.Host = QStringLiteral("127.0.0.1");
    a.Port = Server().Port();
    a.Username = Server().User();
    a.Password = Server().Password();
    a.FTPS = ftps;
    return a;
}

TOptions FtpWindowTest::SavedOptions()
{
    TOptions o;
    EXPECT_TRUE(LoadOptions(o, OptionsFilePath()));
    return o;
}

void FtpWindowTest::WaitIdle(TfrmFTPClient &window)
{
    QElapsedTimer guard;
    guard.start();
    while (window.IsBusy() && guard.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_FALSE(window.IsBusy()) << "the FTP client window never finished its request";
}

int FtpWindowTest::FillEditor(QDialog &dialog, const TFTPAccount &account)
{
    EXPECT_EQ(dialog.objectName(), QStringLiteral("TFrmFTPSettings"));
    Child<QLineEdit>(dialog, "edName")->setText(account.AccName);
    Child<QLineEdit>(dialog, "edHost")->setText(account.Host);
    Child<QLineEdit>(dialog, "edPort")->setText(QString::number(account.Port));
    Child<QLineEdit>(dialog, "edUsername")->setText(account.Username);
    Child<QCheckBox>(dialog, "chPassiveMode")->setChecked(account.PassiveMode);
    Child<QCheckBox>(dialog, "chFTPS")->setChecked(account.FTPS);
    if (!account.Password.isEmpty()) {
        // The password dialog keeps the password as typed, blanks inside too.
        ModalScript password;
        password.Then([&](QDialog &d) {
            Child<QLineEdit>(d, "edPassword")->setText(account.Password);
            Child<QLineEdit>(d, "edConfirmPassword")->setText(account.Password);
            ModalScript::Press(d, QStringLiteral("btOK"));
            return d.result();
        });
        Child<QPushButton>(dialog, "btSetPassword")->click();
        EXPECT_EQ(password.Pending(), 0);
    }
    ModalScript::Press(dialog, QStringLiteral("btOK"));
    return dialog.result();
}
