#include "gui/tools/authwaitdlg.h"

#include "base/errors.h"
#include "gui/common/modalrun.h"
#include "options/options.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAuthWaitDlg::TAuthWaitDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAuthWaitDlg"));
    setWindowTitle(QStringLiteral(" Quorvane"));
    m_label = new QLabel(Translate(QStringLiteral("Please authorize the app.")) + QLatin1Char(' ')
                             + Translate(QStringLiteral("Waiting")) + QStringLiteral("..."),
                         this);
    m_label->setObjectName(QStringLiteral("lbMessage"));
    m_cancel = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    m_cancel->setObjectName(QStringLiteral("btCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_listener, &AuthLoopbackListener::Finished, this, &TAuthWaitDlg::onFinished);
}

bool TAuthWaitDlg::Listen(quint16 port, QString *error)
{
    return m_listener.Listen(port, error);
}

void TAuthWaitDlg::onFinished()
{
    // Back in front of the browser the user signed in with.
    if (QWidget *top = window()) {
        if (top->isMinimized())
            top->showNormal();
        top->raise();
        top->activateWindow();
    }
    accept();
}

QString WaitForAuthorizationCode(quint16 port, QWidget *parent)
{
    TAuthWaitDlg dialog(parent);
    QString error;
    if (!dialog.Listen(port, &error))
        throw QvError(error);
    const int result = ExecModal(dialog);
    // Requests still on their way are answered, then the listener stops.
    QApplication::processEvents();
    dialog.Listener().Close();
    if (result == QDialog::Accepted && dialog.Listener().HasResult())
        return dialog.Listener().Result();
    return QStringLiteral("cancel");
}
