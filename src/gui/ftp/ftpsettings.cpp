#include "gui/ftp/ftpsettings.h"

#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/tools/optionsapply.h"
#include "gui/tools/optionswindow.h"
#include "gui/tools/passwordset.h"
#include "options/ftpaccounts.h"
#include "storage/ftpaccounttest.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace {
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TFrmFTPSettings::TFrmFTPSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmFTPSettings"));
    m_lbName = new QLabel(this);
    m_lbHost = new QLabel(this);
    m_lbPort = new QLabel(this);
    m_lbUsername = new QLabel(this);
    m_lbPassword = new QLabel(this);
    m_lbPasswordStatus = named(new QLabel(this), "lbPasswordStatus");
    m_edName = named(new QLineEdit(this), "edName");
    m_edHost = named(new QLineEdit(this), "edHost");
    m_edPort = named(new QLineEdit(this), "edPort");
    m_edPort->setMaxLength(5);
    m_edUsername = named(new QLineEdit(this), "edUsername");
    m_btSetPassword = named(new QPushButton(this), "btSetPassword");
    m_chPassive = named(new QCheckBox(this), "chPassiveMode");
    m_chFTPS = named(new QCheckBox(this), "chFTPS");
    m_btProxy = named(new QPushButton(this), "btProxySettings");
    m_btTest = named(new QPushButton(this), "btTest");
    m_btOK = named(new QPushButton(this), "btOK");
    m_btCancel = named(new QPushButton(this), "btCancel");
    for (QPushButton *b : {m_btSetPassword, m_btProxy, m_btTest, m_btCancel})
        b->setAutoDefault(false);
    m_btOK->setDefault(true);

    connect(m_btSetPassword, &QPushButton::clicked, this, &TFrmFTPSettings::setPassword);
    connect(m_btProxy, &QPushButton::clicked, this, &TFrmFTPSettings::showProxyOptions);
    connect(m_btTest, &QPushButton::clicked, this, &TFrmFTPSettings::Test);
    connect(m_btOK, &QPushButton::clicked, this, &TFrmFTPSettings::TryAccept);
    connect(m_btCancel, &QPushButton::clicked, this, &TFrmFTPSettings::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(m_lbName, 0, 0);
    grid->addWidget(m_edName, 0, 1, 1, 2);
    grid->addWidget(m_lbHost, 1, 0);
    grid->addWidget(m_edHost, 1, 1, 1, 2);
    grid->addWidget(m_lbPort, 2, 0);
    grid->addWidget(m_edPort, 2, 1);
    grid->addWidget(m_lbUsername, 3, 0);
    grid->addWidget(m_edUsername, 3, 1, 1, 2);
    grid->addWidget(m_lbPassword, 4, 0);
    grid->addWidget(m_lbPasswordStatus, 4, 1);
    grid->addWidget(m_btSetPassword, 4, 2);
    grid->addWidget(m_chPassive, 5, 1);
    grid->addWidget(m_chFTPS, 6, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btProxy);
    buttons->addWidget(m_btTest);
    buttons->addStretch(1);
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    ClearControls();
}

void TFrmFTPSettings::ClearControls()
{
    m_edName->clear();
    m_edHost->clear();
    m_edPort->setText(QStringLiteral("21"));
    m_edUsername->clear();
    m_password.clear();
    m_chPassive->setChecked(true);
    m_chFTPS->setChecked(false);
    updatePasswordStatus();
}

void TFrmFTPSettings::SettingsToControls(int FTPAccountInd)
{
    ClearControls();
    if (FTPAccountInd < 0 || FTPAccountInd >= Options().FTPAccounts.size())
        return;
    const TFTPAccount &a = Options().FTPAccounts[FTPAccountInd];
    m_edName->setText(a.AccName);
    m_edHost->setText(a.Host);
    m_edPort->setText(QString::number(a.Port));
    m_edUsername->setText(a.Username);
    m_password = a.Password;
    m_chPassive->setChecked(a.PassiveMode);
    m_chFTPS->setChecked(a.FTPS);
    updatePasswordStatus();
}

TFTPAccount TFrmFTPSettings::AccountFromControls() const
{
    TFTPAccount a;
    a.ID = 0;
    a.AccName = m_edName->text();
    a.Host = m_edHost->text().trimmed();
    a.Port = ParseFTPPort(m_edPort->text()).value_or(0);
    a.Username = m_edUsername->text();
    a.Password = m_password;
    a.PassiveMode = m_chPassive->isChecked();
    a.FTPS = m_chFTPS->isChecked();
    return a;
}

void TFrmFTPSettings::ControlsToSettings(int FTPAccountInd) const
{
    if (FTPAccountInd < 0 || FTPAccountInd >= Options().FTPAccounts.size())
        return;
    TFTPAccount &a = Options().FTPAccounts[FTPAccountInd];
    const qint32 id = a.ID;
    a = AccountFromControls();
    a.ID = id;
}

void TFrmFTPSettings::showEvent(QShowEvent *event)
{
    setWindowTitle(TranslatedCaption(QStringLiteral("FTP Settings")));
    m_lbName->setText(Translate(QStringLiteral("Name:")));
    m_lbHost->setText(Translate(QStringLiteral("FTP Host:")));
    m_lbPort->setText(Translate(QStringLiteral("Port:")));
    m_lbUsername->setText(Translate(QStringLiteral("Username:")));
    m_lbPassword->setText(Translate(QStringLiteral("Password:")));
    m_btSetPassword->setText(Translate(QStringLiteral("Set Password")) + QStringLiteral("..."));
    m_chPassive->setText(Translate(QStringLiteral("Passive mode")));
    m_chFTPS->setText(Translate(QStringLiteral("FTPS-SSL")));
    m_btProxy->setText(Translate(QStringLiteral("Proxy Settings")) + QStringLiteral("..."));
    m_btTest->setText(Translate(QStringLiteral("Test")));
    m_btOK->setText(Translate(QStringLiteral("OK")));
    m_btCancel->setText(Translate(QStringLiteral("Cancel")));
    updatePasswordStatus();
    setResult(0);
    QDialog::showEvent(event);
}

void TFrmFTPSettings::reject()
{
    // The test runs on: the editor stays until its answer is shown.
    if (!m_testing)
        QDialog::reject();
}

void TFrmFTPSettings::TryAccept()
{
    const TFTPAccount account = AccountFromControls();
    const QString error = FTPAccountError(account);
    if (!error.isEmpty()) {
        ShowMessageDialog(error, mtError, mbOK, 0, this);
        return;
    }
    accept();
}

void TFrmFTPSettings::Test()
{
    const TFTPAccount account = AccountFromControls();
    if (account.Port == 0) {
        ShowMessageDialog(FTPPortError(), mtError, mbOK, 0, this);
        return;
    }
    const TProxyOptions proxy = Options().Proxy;
    FtpAccountTestResult result;
    {
        // The server is asked on a thread of its own while the window keeps
        // painting; the busy cursor and the disabled buttons say it waits.
        setTesting(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        std::thread worker([&] {
            result = TestFtpAccount(account, proxy);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        QApplication::restoreOverrideCursor();
        setTesting(false);
    }
    if (result.Ok)
        ShowMessageDialog(Translate(QStringLiteral("Successfully tested.")), mtInformation, mbOK, 0, this);
    else
        ShowMessageDialog(Translate(QStringLiteral("Connection failed: ")) + result.Error, mtError, mbOK, 0, this);
}

void TFrmFTPSettings::setTesting(bool testing)
{
    m_testing = testing;
    for (QPushButton *b : {m_btSetPassword, m_btProxy, m_btTest, m_btOK, m_btCancel})
        b->setEnabled(!testing);
}

void TFrmFTPSettings::setPassword()
{
    TfrmPassword::ChangePassword(m_password, this);
    updatePasswordStatus();
}

void TFrmFTPSettings::showProxyOptions()
{
    // The proxy belongs to the options and serves every FTP connection.
    TfrmOptions options(this);
    EditOptions(options, TfrmOptions::pgProxy, this);
}

void TFrmFTPSettings::updatePasswordStatus()
{
    m_lbPasswordStatus->setText(TfrmPassword::StatusText(m_password));
}
