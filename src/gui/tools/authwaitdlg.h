#pragma once
// The wait dialog of an interactive sign-in: a small window with a label and
// "Cancel" while a loopback listener on 127.0.0.1 waits for the service's
// redirect. The first request closes it with its code ("fail" without one).
#include "cloud/authlistener.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TAuthWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAuthWaitDlg(QWidget *parent = nullptr);

    // Starts listening; false with `error` (the port is in use, say).
    bool Listen(quint16 port, QString *error);
    AuthLoopbackListener &Listener() { return m_listener; }
    QLabel *lbMessage() const { return m_label; }
    QPushButton *btCancel() const { return m_cancel; }

private:
    void onFinished();

    AuthLoopbackListener m_listener;
    QLabel *m_label;
    QPushButton *m_cancel;
};

// Shows the dialog modally with its listener on `port` and returns the
// code, "fail" (the redirect had no code) or "cancel" (the user closed the
// dialog). A listener that cannot start raises QvError.
QString WaitForAuthorizationCode(quint16 port, QWidget *parent = nullptr);
