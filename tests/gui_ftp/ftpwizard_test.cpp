// The wizard's FTP card: accounts added, edited and removed on the card,
// the enabling that follows them, the checks of "Next", the FTP client as
// the folder chooser on the live server, and the job it saves, which an
// edit then keeps.
#include "ftpwindowtest.h"

#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/editing/fileswizard.h"
#include "gui/ftp/ftpclientwindow.h"
#include "jobs/jobkinds.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class FtpWizardTest : public FtpWindowTest {
protected:
    void SetUp() override
    {
        FtpWindowTest::SetUp();
        m_source = m_data + QStringLiteral("/Docs");
        TestEnv::WriteFile(m_source + QStringLiteral("/a.txt"), "alpha");
    }
    void TearDown() override
    {
        wizard.reset();
        FtpWindowTest::TearDown();
    }

    void Open()
    {
        wizard = std::make_unique<TfrmWizard_FilesBackup>();
        wizard->ClearControls();
        wizard->show();
        wizard->SetSourceItems({m_source + QStringLiteral("/*")});
        Next(QString());
        W<QToolButton>("btDestFTP")->click();
    }
    template <typename T>
    T *W(const char *name)
    {
        return Child<T>(*wizard, name);
    }
    // Next, expecting this message (or none and the next page).
    void Next(const QString &message)
    {
        ModalScript script;
        if (!message.isEmpty())
            script.Answer(mrOk);
        const int before = wizard->CurrentPage();
        W<QPushButton>("btNext")->click();
        if (message.isEmpty()) {
            EXPECT_TRUE(script.Seen().isEmpty()) << script.Messages().join('|').toStdString();
            EXPECT_EQ(wizard->CurrentPage(), before + 1);
        } else {
            ASSERT_EQ(script.Seen().size(), 1);
            EXPECT_EQ(script.Seen()[0].Text, message);
            EXPECT_EQ(wizard->CurrentPage(), before);
        }
    }
    void ExpectFtpControlsEnabled(bool enabled)
    {
        for (const char *name : {"cbFTPAccounts", "btFTPEdit", "btFTPRemove", "edFTPSubfolder", "btFTPChoose"})
            EXPECT_EQ(W<QWidget>(name)->isEnabled(), enabled) << name;
        EXPECT_TRUE(W<QWidget>("btFTPAdd")->isEnabled());
    }
    void AddOnCard(const TFTPAccount &account)
    {
        ModalScript script;
        script.Then([&](QDialog &d) { return FillEditor(d, account); });
        W<QPushButton>("btFTPAdd")->click();
        ASSERT_EQ(script.Pending(), 0);
    }

    QString m_source;
    std::unique_ptr<TfrmWizard_FilesBackup> wizard;
};

TEST_F(FtpWizardTest, AnAccountAddedOnTheCardAndAFolderChosenOnTheServerMakeTheSavedJob)
{
    const QString remote = QStringLiteral("/wizard");
    QDir().mkpath(Server().Home() + remote + QStringLiteral("/Target Ördner"));
    TestEnv::WriteFile(Server().Home() + remote + QStringLiteral("/file.txt"), "x");

    Open();
    ExpectFtpControlsEnabled(false);
    Next(QStringLiteral("Please add FTP account"));

    AddOnCard(ServerAccount(QStringLiteral("Home server")));
    ExpectFtpControlsEnabled(true);
    EXPECT_EQ(W<QComboBox>("cbFTPAccounts")->currentText(), QStringLiteral("Home server"));
    EXPECT_EQ(W<QLineEdit>("edFTPSubfolder")->text(), QStringLiteral("/"));
    EXPECT_EQ(SavedOptions().FTPAccounts.size(), 1) << "saved at once";

    W<QLineEdit>("edFTPSubfolder")->setText(QStringLiteral("\\backups"));
    {
        ModalScript script;
        script.Answer(mrOk);
        W<QPushButton>("btNext")->click();
        ASSERT_EQ(script.Seen().size(), 1);
        EXPECT_EQ(script.Seen()[0].Text, QStringLiteral("The path cannot contain the \\ character."));
        EXPECT_EQ(script.Seen()[0].Caption, MessageDialogCaption(mtError));
    }

    // The chooser: the FTP client on the selected account, folders only.
    {
        ModalScript script;
        script.Then([&](QDialog &d) {
            auto *client = qobject_cast<TfrmFTPClient *>(&d);
            EXPECT_NE(client, nullptr);
            if (!client)
                return 0;
            WaitIdle(*client);
            EXPECT_EQ(client->windowTitle(), QStringLiteral("FTP Client - Home server"));
            EXPECT_TRUE(Child<QPushButton>(d, "btSelect")->isVisible());
            EXPECT_FALSE(Child<QToolButton>(d, "btUpload")->isVisible());
            EXPECT_FALSE(Child<QPushButton>(d, "btSettings")->isVisible());
            client->ChangeDir(remote);
            WaitIdle(*client);
            client->SelectEntry(QStringLiteral("file.txt"));
            EXPECT_EQ(client->SelectedPath(), remote) << "a file is not a folder to choose";
            client->SelectEntry(QStringLiteral("Target Ördner"));
            ModalScript::Press(d, QStringLiteral("btSelect"));
            return d.result();
        });
        W<QPushButton>("btFTPChoose")->click();
        EXPECT_EQ(script.Pending(), 0);
    }
    const QString chosen = remote + QStringLiteral("/Target Ördner");
    EXPECT_EQ(W<QLineEdit>("edFTPSubfolder")->text(), chosen);

    Next(QString());
    Next(QString());
    Next(QString());
    ASSERT_EQ(wizard->CurrentPage(), TfrmWizard_FilesBackup::cardWizard_Scheduler);
    wizard->Save(1);
    EXPECT_EQ(wizard->result(), 1);

    TJob_FilesAndFolders job(QStringLiteral("To FTP"));
    wizard->ControlsToJob(job);
    const QString path = m_data + QStringLiteral("/To FTP.job");
    ASSERT_TRUE(job.SaveLocalJobFile(path));
    TJob_FilesAndFolders loaded(QStringLiteral("To FTP"));
    ASSERT_TRUE(loaded.LoadLocalJobFile(path));
    EXPECT_EQ(loaded.DestinationSettings.DestinationType, dtFTP);
    EXPECT_EQ(loaded.DestinationSettings.FTP.AccountID, 1);
    EXPECT_EQ(loaded.DestinationSettings.FTP.Subfolder, chosen);

    // Edited again, the job keeps its FTP settings.
    TfrmWizard_FilesBackup edit;
    edit.JobToControls(loaded);
    edit.EditingJob = true;
    TJob_FilesAndFolders copy(QStringLiteral("Copy"));
    edit.ControlsToJob(copy);
    EXPECT_EQ(copy.DestinationSettings.DestinationType, dtFTP);
    EXPECT_EQ(copy.DestinationSettings.FTP, loaded.DestinationSettings.FTP);
}

TEST_F(FtpWizardTest, TheCardFollowsTheAccountsAsTheyAreEditedAndRemoved)
{
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("First")));
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Same")));
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Same")));
    Open();
    auto *accounts = W<QComboBox>("cbFTPAccounts");
    auto *subfolder = W<QLineEdit>("edFTPSubfolder");
    EXPECT_EQ(accounts->currentIndex(), 2) << "a new job starts on the last account";

    // Another account: back to its top folder.
    subfolder->setText(QStringLiteral("/deep/folder"));
    accounts->setCurrentIndex(1);
    Q_EMIT accounts->activated(1);
    EXPECT_EQ(subfolder->text(), QStringLiteral("/"));

    // Two accounts of one name: the job refers to the selected one's ID.
    TJob_FilesAndFolders job(QStringLiteral("J"));
    wizard->ControlsToJob(job);
    EXPECT_EQ(job.DestinationSettings.FTP.AccountID, 2);

    // Edit renames the entry in place.
    {
        ModalScript script;
        script.Then([](QDialog &d) {
            Child<QLineEdit>(d, "edName")->setText(QStringLiteral("Renamed"));
            ModalScript::Press(d, QStringLiteral("btOK"));
            return d.result();
        });
        W<QPushButton>("btFTPEdit")->click();
    }
    EXPECT_EQ(accounts->itemText(1), QStringLiteral("Renamed"));
    EXPECT_EQ(SavedOptions().FTPAccounts[1].AccName, QStringLiteral("Renamed"));
    EXPECT_EQ(SavedOptions().FTPAccounts[1].ID, 2);

    // Removing the last one selects the one before; the last account removed
    // disables the card.
    accounts->setCurrentIndex(2);
    for (const int expectedSelection : {1, 0, -1}) {
        ModalScript script;
        script.Answer(mrYes);
        W<QPushButton>("btFTPRemove")->click();
        EXPECT_EQ(script.Seen().value(0).Text, QStringLiteral("Remove this FTP account from the list?"));
        EXPECT_EQ(accounts->currentIndex(), expectedSelection);
    }
    EXPECT_EQ(accounts->count(), 0);
    ExpectFtpControlsEnabled(false);
    EXPECT_TRUE(SavedOptions().FTPAccounts.isEmpty());
    Next(QStringLiteral("Please add FTP account"));
    // Without an account a job stores no ID.
    wizard->ControlsToJob(job);
    EXPECT_EQ(job.DestinationSettings.FTP, TFTPSettings{});

    // IDs go on after the removed ones.
    AddOnCard(ServerAccount(QStringLiteral("New")));
    EXPECT_EQ(Options().FTPAccounts.value(0).ID, 4);
}

} // namespace
