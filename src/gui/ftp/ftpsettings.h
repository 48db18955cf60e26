#pragma once
// The FTP account editor: name, host, port, user name, password (set
// through the set-password dialog, never shown), passive mode and FTPS,
// the options' proxy page, "Test", OK and Cancel. OK refuses an account
// that cannot be stored (options/ftpaccounts.h FTPAccountError) with the
// reason and keeps the editor open. "Test" connects with the values shown
// now, on a worker thread with the busy cursor, and saves nothing.
#include "options/options.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmFTPSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFTPSettings(QWidget *parent = nullptr);

    // The editor's defaults: empty fields, port 21, no password, passive.
    void ClearControls();
    // The fields from the account at this index of Options().FTPAccounts.
    void SettingsToControls(int FTPAccountInd);
    // The account at this index from the fields; its ID is not touched.
    void ControlsToSettings(int FTPAccountInd) const;
    // The fields as an account (ID 0; a port that is not a number is 0).
    TFTPAccount AccountFromControls() const;

    // The buttons, as the user presses them.
    void Test();
    void TryAccept();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void setPassword();
    void showProxyOptions();
    void updatePasswordStatus();
    void setTesting(bool testing);

    QString m_password;
    bool m_testing = false;
    QLabel *m_lbName, *m_lbHost, *m_lbPort, *m_lbUsername, *m_lbPassword, *m_lbPasswordStatus;
    QLineEdit *m_edName, *m_edHost, *m_edPort, *m_edUsername;
    QPushButton *m_btSetPassword, *m_btProxy, *m_btTest, *m_btOK, *m_btCancel;
    QCheckBox *m_chPassive, *m_chFTPS;
};
