// The wait dialog of the sign-in, offscreen: its texts, the code of the
// first request, "fail" without a code, and "cancel" from its button.
#include "gui/common/modalscript.h"
#include "gui/tools/authwaitdlg.h"
#include "gui_dialogs/dialogtestutil.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The browser's redirect to the dialog's listener; waits until the dialog
// has closed.
int Redirect(QDialog &dialog, const QByteArray &target)
{
    auto &wait = static_cast<TAuthWaitDlg &>(dialog);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, wait.Listener().Port());
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    socket.flush();
    for (int i = 0; i < 500 && dialog.isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(dialog.isVisible());
    return QDialog::Rejected; // not used: the dialog closed itself
}

} // namespace

TEST(AuthWaitDialog, ShowsItsTextsAndReturnsTheCode)
{
    ModalScript script;
    QString label, button;
    script.Then([&](QDialog &d) {
        label = Child<QLabel>(d, "lbMessage")->text();
        button = Child<QPushButton>(d, "btCancel")->text();
        return Redirect(d, "/?code=the-code-42");
    });
    EXPECT_EQ(WaitForAuthorizationCode(0), QStringLiteral("the-code-42"));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(label, QStringLiteral("Please authorize the app. Waiting..."));
    EXPECT_EQ(button, QStringLiteral("Cancel"));
    EXPECT_EQ(script.Seen().value(0).ClassName, QStringLiteral("TAuthWaitDlg"));
}

TEST(AuthWaitDialog, SpeaksTheUsersLanguage)
{
    ScopedLanguage german(QStringLiteral("de"));
    ModalScript script;
    QString label;
    script.Then([&](QDialog &d) {
        label = Child<QLabel>(d, "lbMessage")->text();
        return Redirect(d, "/?code=x");
    });
    WaitForAuthorizationCode(0);
    EXPECT_EQ(label, QStringLiteral("Bitte autorisieren Sie die App. Wartend..."));
}

TEST(AuthWaitDialog, ARedirectWithoutCodeFailsAndCancelCancels)
{
    {
        ModalScript script;
        script.Then([](QDialog &d) { return Redirect(d, "/?error=access_denied"); });
        EXPECT_EQ(WaitForAuthorizationCode(0), QStringLiteral("fail"));
    }
    {
        ModalScript script;
        script.Then([](QDialog &d) {
            EXPECT_TRUE(ModalScript::Press(d, QStringLiteral("Cancel")));
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(WaitForAuthorizationCode(0), QStringLiteral("cancel"));
    }
}
