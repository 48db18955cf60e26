// The account editor and the accounts window as a user drives them: the
// editor's defaults and checks, IDs that are never given out twice, two
// accounts of one name, what a removal selects, every change saved at
// once; and "Test" against the live server, FTPS included, and a dead port.
#include "ftpwindowtest.h"

#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/ftp/ftpaccountslist.h"
#include "gui/ftp/ftpsettings.h"
#include "servers/reservedport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

class FtpAccountsWindowTest : public FtpWindowTest {
protected:
    void SetUp() override
    {
        FtpWindowTest::SetUp();
        window = std::make_unique<TfrmFTPAccountsList>();
        window->FillList();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        FtpWindowTest::TearDown();
    }

    QListWidget *List() { return Child<QListWidget>(*window, "lbAccounts"); }
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < List()->count(); ++i)
            names << List()->item(i)->text();
        return names;
    }
    static QList<qint32> Ids(const TOptions &o)
    {
        QList<qint32> ids;
        for (const TFTPAccount &a : o.FTPAccounts)
            ids << a.ID;
        return ids;
    }
    void Add(const QString &name)
    {
        ModalScript script;
        script.Then([&](QDialog &d) { return FillEditor(d, ServerAccount(name)); });
        Child<QPushButton>(*window, "btAdd")->click();
        ASSERT_EQ(script.Pending(), 0);
        ASSERT_EQ(script.Unexpected(), 0) << script.Messages().join('|').toStdString();
    }
    // Remove with the answer given; returns the question's text.
    QString RemoveSelected(int answer)
    {
        ModalScript script;
        script.Answer(answer);
        Child<QPushButton>(*window, "btRemove")->click();
        EXPECT_EQ(script.Pending(), 0);
        return script.Seen().isEmpty() ? QString() : script.Seen()[0].Text;
    }

    std::unique_ptr<TfrmFTPAccountsList> window;
};

TEST_F(FtpAccountsWindowTest, IdsAreNeverGivenOutTwiceAndEveryChangeIsSavedAtOnce)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" FTP Accounts"));
    Add(QStringLiteral("One"));
    Add(QStringLiteral("Two"));
    Add(QStringLiteral("Three"));
    EXPECT_EQ(Ids(Options()), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(Names(), (QStringList{"One", "Two", "Three"}));
    EXPECT_EQ(List()->currentRow(), 2) << "the new account is selected";
    EXPECT_EQ(Ids(SavedOptions()), (QList<qint32>{1, 2, 3}));

    // Cancel keeps it; Yes removes it, and the new last one is selected.
    EXPECT_EQ(RemoveSelected(mrCancel), QStringLiteral("Remove this FTP account from the list?"));
    EXPECT_EQ(Names().size(), 3);
    RemoveSelected(mrYes);
    EXPECT_EQ(Names(), (QStringList{"One", "Two"}));
    EXPECT_EQ(List()->currentRow(), 1);
    EXPECT_EQ(Ids(SavedOptions()), (QList<qint32>{1, 2}));

    Add(QStringLiteral("Four"));
    EXPECT_EQ(Ids(Options()), (QList<qint32>{1, 2, 4}));
    const TOptions saved = SavedOptions();
    EXPECT_EQ(saved.LastFTPAccountID, 4);
    EXPECT_EQ(saved.FTPAccounts.last(), (TFTPAccount{4, QStringLiteral("Four"), QStringLiteral("127.0.0.1"), Server().Port(),
                                                     Server().User(), Server().Password(), true, false}));

    // Removing in the middle selects the one that moved up, which keeps its ID.
    List()->setCurrentRow(0);
    RemoveSelected(mrYes);
    EXPECT_EQ(Names(), (QStringList{"Two", "Four"}));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Ids(SavedOptions()), (QList<qint32>{2, 4}));
}

TEST_F(FtpAccountsWindowTest, TwoAccountsOfOneNameStayApartByTheirIds)
{
    Add(QStringLiteral("Home"));
    Add(QStringLiteral("Home"));
    EXPECT_EQ(Names(), (QStringList{"Home", "Home"}));
    EXPECT_EQ(Ids(Options()), (QList<qint32>{1, 2}));
    EXPECT_EQ(FindFTPAccountIndex(Options(), 1), 0);
    EXPECT_EQ(FindFTPAccountIndex(Options(), 2), 1);

    // Editing the second changes that one only, and keeps its ID.
    List()->setCurrentRow(1);
    ModalScript script;
    script.Then([](QDialog &d) {
        EXPECT_EQ(Child<QLineEdit>(d, "edName")->text(), QStringLiteral("Home"));
        EXPECT_EQ(Child<QLabel>(d, "lbPasswordStatus")->text(), QStringLiteral("Password is set"));
        Child<QLineEdit>(d, "edName")->setText(QStringLiteral("Home (FTPS)"));
        Child<QCheckBox>(d, "chFTPS")->setChecked(true);
        ModalScript::Press(d, QStringLiteral("btOK"));
        return d.result();
    });
    Child<QPushButton>(*window, "btEdit")->click();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(Names(), (QStringList{"Home", "Home (FTPS)"}));
    EXPECT_EQ(List()->currentRow(), 1);
    const TOptions saved = SavedOptions();
    EXPECT_EQ(Ids(saved), (QList<qint32>{1, 2}));
    EXPECT_FALSE(saved.FTPAccounts[0].FTPS);
    EXPECT_TRUE(saved.FTPAccounts[1].FTPS);
    EXPECT_EQ(saved.FTPAccounts[1].Password, Server().Password());
}

TEST_F(FtpAccountsWindowTest, RemovingTheOnlyAccountEmptiesTheList)
{
    Add(QStringLiteral("Only"));
    RemoveSelected(mrYes);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(List()->currentRow(), -1);
    EXPECT_FALSE(Child<QPushButton>(*window, "btRemove")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*window, "btEdit")->isEnabled());
    const TOptions saved = SavedOptions();
    EXPECT_TRUE(saved.FTPAccounts.isEmpty());
    EXPECT_EQ(saved.LastFTPAccountID, 1);
    // Nothing selected: Remove asks nothing.
    ModalScript script;
    Child<QPushButton>(*window, "btRemove")->click();
    EXPECT_TRUE(script.Seen().isEmpty());
}

TEST_F(FtpAccountsWindowTest, TheEditorRefusesAnAccountItCannotStoreAndKeepsItsFields)
{
    TFrmFTPSettings editor;
    editor.ClearControls();
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral(" FTP Settings"));
    EXPECT_EQ(Child<QLineEdit>(editor, "edPort")->text(), QStringLiteral("21"));
    EXPECT_TRUE(Child<QCheckBox>(editor, "chPassiveMode")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(editor, "chFTPS")->isChecked());
    EXPECT_EQ(Child<QLabel>(editor, "lbPasswordStatus")->text(), QStringLiteral("Password is not set"));
    EXPECT_EQ(Child<QPushButton>(editor, "btSetPassword")->text(), QStringLiteral("Set Password..."));
    EXPECT_EQ(Child<QPushButton>(editor, "btProxySettings")->text(), QStringLiteral("Proxy Settings..."));

    struct Case {
        const char *name, *accName, *host, *port, *message;
    };
    const Case cases[] = {
        {"an empty name", "", "ftp.example.test", "21", "Please specify FTP Account Name"},
        {"a name of blanks", "   ", "ftp.example.test", "21", "Please specify FTP Account Name"},
        {"no host", "Site", " ", "21", "Please specify FTP Host"},
        {"a port that is not a number", "Site", "ftp.example.test", "2x1", "Please specify a port number from 1 to 65535"},
        {"port 0", "Site", "ftp.example.test", "0", "Please specify a port number from 1 to 65535"},
        {"a port too high", "Site", "ftp.example.test", "65536", "Please specify a port number from 1 to 65535"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Child<QLineEdit>(editor, "edName")->setText(QString::fromUtf8(c.accName));
        Child<QLineEdit>(editor, "edHost")->setText(QString::fromUtf8(c.host));
        Child<QLineEdit>(editor, "edPort")->setText(QString::fromUtf8(c.port));
        ModalScript script;
        script.Answer(mrOk);
        Child<QPushButton>(editor, "btOK")->click();
        ASSERT_EQ(script.Seen().size(), 1);
        EXPECT_EQ(script.Seen()[0].Text, QString::fromUtf8(c.message));
        EXPECT_EQ(script.Seen()[0].Caption, MessageDialogCaption(mtError));
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(Child<QLineEdit>(editor, "edHost")->text(), QString::fromUtf8(c.host));
    }
    // A cancelled editor adds nothing.
    ModalScript script;
    script.Cancel();
    Child<QPushButton>(*window, "btAdd")->click();
    EXPECT_TRUE(Options().FTPAccounts.isEmpty());
    EXPECT_EQ(Options().LastFTPAccountID, 0);
}

class FtpTestButtonTest : public FtpWindowTest {
protected:
    // Fills the editor with `account`, presses "Test" and returns the one
    // message shown.
    ModalScript::Window PressTest(const TFTPAccount &account)
    {
        TFrmFTPSettings editor;
        editor.show();
        Child<QLineEdit>(editor, "edName")->setText(account.AccName);
        Child<QLineEdit>(editor, "edHost")->setText(account.Host);
        Child<QLineEdit>(editor, "edPort")->setText(QString::number(account.Port));
        Child<QLineEdit>(editor, "edUsername")->setText(account.Username);
        Child<QCheckBox>(editor, "chFTPS")->setChecked(account.FTPS);
        Child<QCheckBox>(editor, "chPassiveMode")->setChecked(account.PassiveMode);
        if (!account.Password.isEmpty()) {
            ModalScript password;
            password.Then([&](QDialog &d) {
                Child<QLineEdit>(d, "edPassword")->setText(account.Password);
                Child<QLineEdit>(d, "edConfirmPassword")->setText(account.Password);
                ModalScript::Press(d, QStringLiteral("btOK"));
                return d.result();
            });
            Child<QPushButton>(editor, "btSetPassword")->click();
        }
        const QString before = Server().Log();
        ModalScript script;
        script.Answer(mrOk);
        Child<QPushButton>(editor, "btTest")->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
        EXPECT_TRUE(Child<QPushButton>(editor, "btOK")->isEnabled());
        EXPECT_TRUE(editor.isVisible()) << "Test never closes the editor";
        EXPECT_TRUE(Options().FTPAccounts.isEmpty()) << "Test saves nothing";
        EXPECT_EQ(script.Seen().size(), 1);
        return script.Seen().value(0);
    }
};

TEST_F(FtpTestButtonTest, ALiveServerIsSuccessfullyTestedWithTheEditorsValues)
{
    // (Active FTPS is left out: some libcurl versions cannot do it, which
    // the FTP client's own tests cover.)
    for (const bool ftps : {false, true}) {
        for (const bool passive : {true, false}) {
            if (ftps && !passive)
                continue;
            SCOPED_TRACE(testing::Message() << "FTPS " << ftps << ", passive " << passive);
            TFTPAccount account = ServerAccount(QStringLiteral("Site"), ftps);
            account.PassiveMode = passive;
            const ModalScript::Window seen = PressTest(account);
            EXPECT_EQ(seen.Text, QStringLiteral("Successfully tested."));
            EXPECT_EQ(seen.Caption, MessageDialogCaption(mtInformation));
        }
    }
}

TEST_F(FtpTestButtonTest, FailuresSayConnectionFailedWithTheReasonAndNeverThePassword)
{
    ReservedPort dead;
    TFTPAccount deadPort = ServerAccount(QStringLiteral("Site"));
    deadPort.Port = dead.port();
    TFTPAccount wrongPassword = ServerAccount(QStringLiteral("Site"));
    wrongPassword.Password = QStringLiteral("typo-pässword");
    TFTPAccount noPassword = ServerAccount(QStringLiteral("Site"));
    noPassword.Password.clear();
    struct Case {
        const char *name;
        TFTPAccount account;
        const char *reason;
    };
    const Case cases[] = {
        {"a dead port", deadPort, "Couldn't connect"},
        {"a wrong password", wrongPassword, "refused the login of qvuser"},
        {"a password never set", noPassword, "refused the login of qvuser"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ModalScript::Window seen = PressTest(c.account);
        EXPECT_TRUE(seen.Text.startsWith(QStringLiteral("Connection failed: "))) << seen.Text.toStdString();
        EXPECT_TRUE(seen.Text.contains(QString::fromUtf8(c.reason))) << seen.Text.toStdString();
        EXPECT_FALSE(seen.Text.contains(QStringLiteral("pässword"))) << seen.Text.toStdString();
        EXPECT_EQ(seen.Caption, MessageDialogCaption(mtError));
    }
}

} // namespace
