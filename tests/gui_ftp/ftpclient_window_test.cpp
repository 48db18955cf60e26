// The FTP client window against the live server: connecting from the
// Connect menu, listing, creating a folder, uploading and downloading with
// the questions the user meets, deleting, Back/Up/Home, a connection that
// fails, and the cancel of a large transfer, which leaves no file under
// its final name and a window that goes on working.
#include "ftpwindowtest.h"

#include "gui/common/messagedialog.h"
#include "gui/common/modalscript.h"
#include "gui/ftp/ftpclientwindow.h"
#include "servers/reservedport.h"
#include "storage/ftpclient.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>

namespace {

int AnswerFile(QDialog &dialog, const QString &path)
{
    auto *fd = qobject_cast<QFileDialog *>(&dialog);
    EXPECT_NE(fd, nullptr) << dialog.metaObject()->className();
    if (!fd)
        return QDialog::Rejected;
    fd->setDirectory(QFileInfo(path).absolutePath());
    fd->selectFile(QFileInfo(path).fileName());
    static_cast<QDialog *>(fd)->accept();
    return fd->result();
}

QStringList NamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class FtpClientWindowTest : public FtpWindowTest {
protected:
    void SetUp() override
    {
        FtpWindowTest::SetUp();
        m_local = m_data + QStringLiteral("/local");
        QDir().mkpath(m_local);
        static int n = 0;
        m_remote = QStringLiteral("/client-%1").arg(++n);
        m_remoteLocal = Server().Home() + m_remote;
        QDir().mkpath(m_remoteLocal);
        window = std::make_unique<TfrmFTPClient>();
    }
    void TearDown() override
    {
        window.reset();
        QDir(m_remoteLocal).removeRecursively();
        FtpWindowTest::TearDown();
    }

    // Connects from the Connect menu as a user does, to account `index`.
    void ConnectFromMenu(int index)
    {
        auto *connectButton = Child<QToolButton>(*window, "btConnect");
        ASSERT_TRUE(connectButton->isEnabled());
        QMenu *menu = connectButton->menu();
        ASSERT_NE(menu, nullptr);
        Q_EMIT menu->aboutToShow();
        ASSERT_GT(menu->actions().size(), index);
        menu->actions()[index]->trigger();
        WaitIdle(*window);
    }
    void Go(const QString &folder)
    {
        window->ChangeDir(folder);
        WaitIdle(*window);
    }
    QString Status() { return Child<QLabel>(*window, "lbStatus")->text(); }
    QStringList LogLines()
    {
        QStringList lines;
        auto *log = Child<QListWidget>(*window, "lbLog");
        for (int i = 0; i < log->count(); ++i)
            lines << log->item(i)->text();
        return lines;
    }
    QString Path() { return Child<QLineEdit>(*window, "edSubpath")->text(); }

    std::unique_ptr<TfrmFTPClient> window;
    QString m_local, m_remote, m_remoteLocal;
};

TEST_F(FtpClientWindowTest, BrowsesCreatesUploadsDownloadsAndDeletes)
{
    Options().FTPAccounts.clear();
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Plain")));
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Secure"), true));
    TestEnv::WriteFile(m_remoteLocal + QStringLiteral("/readme.txt"), "hello");
    QDir().mkpath(m_remoteLocal + QStringLiteral("/Archive"));
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("FTP Client"));
    EXPECT_EQ(Status(), QStringLiteral("Offline"));
    EXPECT_FALSE(Child<QPushButton>(*window, "btSelect")->isVisible()) << "no Select in the standalone tool";
    EXPECT_TRUE(Child<QToolButton>(*window, "btUpload")->isVisible());
    EXPECT_FALSE(Child<QToolButton>(*window, "btUpload")->isEnabled());

    ConnectFromMenu(1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("FTP Client - Secure"));
    EXPECT_EQ(Status(), QStringLiteral("Online"));
    EXPECT_EQ(window->FRootDir, QStringLiteral("/"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Go(m_remote);
    EXPECT_EQ(window->ListedNames(), (QStringList{"Archive", "readme.txt"})) << "folders first";
    EXPECT_EQ(Path(), m_remote);
    window->SelectEntry(QStringLiteral("readme.txt"));
    EXPECT_EQ(Path(), m_remote + QStringLiteral("/readme.txt"));

    // A new folder, entered at once; its name with blanks and letters beyond ASCII.
    const QString folderName = QStringLiteral("Fotos Mär 2024");
    {
        ModalScript script;
        script.EnterText(folderName);
        Child<QToolButton>(*window, "btCreateFolder")->click();
        EXPECT_EQ(script.Seen().value(0).Caption, QStringLiteral(" New folder"));
        WaitIdle(*window);
    }
    const QString folder = m_remote + QLatin1Char('/') + folderName;
    EXPECT_TRUE(QFileInfo(m_remoteLocal + QLatin1Char('/') + folderName).isDir());
    EXPECT_EQ(window->CurrentDir, folder);
    EXPECT_TRUE(window->ListedNames().isEmpty());

    // Upload a file whose name starts with a dash.
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    const QString upload = m_local + QStringLiteral("/-Bericht Größe.bin");
    TestEnv::WriteFile(upload, data);
    {
        ModalScript script;
        script.Then([&](QDialog &d) { return AnswerFile(d, upload); });
        Child<QToolButton>(*window, "btUpload")->click();
        WaitIdle(*window);
        EXPECT_EQ(script.Unexpected(), 0) << script.Messages().join('|').toStdString();
    }
    EXPECT_EQ(TestEnv::ReadFile(m_remoteLocal + QLatin1Char('/') + folderName + QStringLiteral("/-Bericht Größe.bin")), data);
    EXPECT_EQ(window->ListedNames(), QStringList{QStringLiteral("-Bericht Größe.bin")});
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Beginning work: %1").arg(data.size()))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Working: %1").arg(data.size()))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Work end")));

    // Download: nothing selected is refused; an existing local file is
    // kept on No and replaced on Yes.
    {
        ModalScript script;
        script.Answer(mrOk);
        window->SelectEntry(QString());
        Child<QToolButton>(*window, "btDownload")->click();
        EXPECT_EQ(script.Seen().value(0).Text, QStringLiteral("You must first select a file to download from the site."));
    }
    const QString target = m_local + QStringLiteral("/copy.bin");
    TestEnv::WriteFile(target, "mine");
    window->SelectEntry(QStringLiteral("-Bericht Größe.bin"));
    for (const int answer : {int(mrNo), int(mrYes)}) {
        ModalScript script;
        script.Then([&](QDialog &d) {
            EXPECT_EQ(qobject_cast<QFileDialog *>(&d)->nameFilters(), (QStringList{"bin files (*.bin)", "All Files (*)"}));
            return AnswerFile(d, target);
        });
        script.Answer(answer);
        Child<QToolButton>(*window, "btDownload")->click();
        WaitIdle(*window);
        EXPECT_EQ(script.Seen().value(1).Text, QStringLiteral("File exists overwrite?"));
        EXPECT_EQ(TestEnv::ReadFile(target), answer == mrYes ? data : QByteArray("mine"));
    }
    EXPECT_EQ(NamesIn(m_local), (QStringList{"-Bericht Größe.bin", "copy.bin"})) << "no temporary file left";

    // Delete: No deletes nothing, Yes deletes; a folder that is not empty is refused.
    for (const int answer : {int(mrNo), int(mrYes)}) {
        ModalScript script;
        script.Answer(answer);
        window->SelectEntry(QStringLiteral("-Bericht Größe.bin"));
        Child<QToolButton>(*window, "btRemove")->click();
        WaitIdle(*window);
        EXPECT_EQ(script.Seen().value(0).Text, QStringLiteral("Are you sure you want to delete -Bericht Größe.bin?"));
        EXPECT_EQ(window->ListedNames().size(), answer == mrYes ? 0 : 1);
    }
    // Back returns to the folder before; Back after Home returns to the folder shown before Home.
    window->Back();
    WaitIdle(*window);
    EXPECT_EQ(window->CurrentDir, m_remote);
    window->Home();
    WaitIdle(*window);
    EXPECT_EQ(window->CurrentDir, QStringLiteral("/"));
    window->Back();
    WaitIdle(*window);
    EXPECT_EQ(window->CurrentDir, m_remote);
    {
        ModalScript script;
        script.Answer(mrYes).Answer(mrOk);
        TestEnv::WriteFile(m_remoteLocal + QStringLiteral("/Archive/keep.txt"), "keep");
        window->SelectEntry(QStringLiteral("Archive"));
        Child<QToolButton>(*window, "btRemove")->click();
        WaitIdle(*window);
        ASSERT_EQ(script.Seen().size(), 2);
        EXPECT_EQ(script.Seen()[1].Caption, MessageDialogCaption(mtError));
        EXPECT_TRUE(QFileInfo::exists(m_remoteLocal + QStringLiteral("/Archive/keep.txt")));
        EXPECT_EQ(Status(), QStringLiteral("Online")) << "a refusal leaves the session usable";
    }
    window->Up();
    WaitIdle(*window);
    EXPECT_EQ(window->CurrentDir, QStringLiteral("/"));

    Child<QPushButton>(*window, "btDisconnect")->click();
    EXPECT_EQ(Status(), QStringLiteral("Offline"));
    EXPECT_TRUE(window->ListedNames().isEmpty());
    EXPECT_EQ(Path(), QStringLiteral("/"));
    EXPECT_TRUE(Child<QToolButton>(*window, "btConnect")->isEnabled());
}

TEST_F(FtpClientWindowTest, AConnectionFailureGoesToTheLogInRed)
{
    ReservedPort dead;
    TFTPAccount account = ServerAccount(QStringLiteral("Gone"));
    account.Port = dead.port();
    AddFTPAccount(Options(), account);
    window->show();
    ModalScript script; // no box may open
    ConnectFromMenu(0);
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Offline"));
    auto *log = Child<QListWidget>(*window, "lbLog");
    ASSERT_GT(log->count(), 0);
    QListWidgetItem *last = log->item(log->count() - 1);
    EXPECT_TRUE(last->text().startsWith(QStringLiteral("Connection failed: "))) << last->text().toStdString();
    EXPECT_EQ(last->foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(Child<QToolButton>(*window, "btConnect")->isEnabled());
}

TEST_F(FtpClientWindowTest, AbortStopsALargeUploadAndLeavesNoFileUnderItsName)
{
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Plain")));
    const QString big = m_local + QStringLiteral("/big.bin");
    {
        QByteArray data(96 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        TestEnv::WriteFile(big, data);
    }
    window->show();
    ConnectFromMenu(0);
    Go(m_remote);
    // The user presses Abort once the progress bar moves.
    auto *progress = Child<QProgressBar>(*window, "pbProgress");
    auto *abort = Child<QPushButton>(*window, "btAbort");
    bool pressed = false;
    QObject::connect(progress, &QProgressBar::valueChanged, window.get(), [&](int value) {
        if (!pressed && value > 0 && value < progress->maximum()) {
            EXPECT_TRUE(abort->isVisible());
            pressed = true;
            abort->click();
        }
    });
    ModalScript script;
    script.Then([&](QDialog &d) { return AnswerFile(d, big); });
    Child<QToolButton>(*window, "btUpload")->click();
    EXPECT_TRUE(window->IsBusy()) << "the window does not wait for the transfer";
    WaitIdle(*window);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(script.Unexpected(), 0) << "a cancel is no error box";
    EXPECT_TRUE(NamesIn(m_remoteLocal).isEmpty()) << NamesIn(m_remoteLocal).join(',').toStdString();
    EXPECT_TRUE(LogLines().last().contains(QStringLiteral("cancelled"))) << LogLines().join('\n').toStdString();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(Status(), QStringLiteral("Online"));

    // The window goes on: a small upload afterwards arrives whole.
    TestEnv::WriteFile(m_local + QStringLiteral("/small.txt"), "small");
    ModalScript again;
    again.Then([&](QDialog &d) { return AnswerFile(d, m_local + QStringLiteral("/small.txt")); });
    Child<QToolButton>(*window, "btUpload")->click();
    WaitIdle(*window);
    EXPECT_EQ(NamesIn(m_remoteLocal), QStringList{QStringLiteral("small.txt")});
    EXPECT_EQ(TestEnv::ReadFile(m_remoteLocal + QStringLiteral("/small.txt")), "small");
}

TEST_F(FtpClientWindowTest, ClosingTheWindowDuringATransferNeitherWaitsNorLeavesAPartialFile)
{
    AddFTPAccount(Options(), ServerAccount(QStringLiteral("Plain")));
    const QString big = m_local + QStringLiteral("/big.bin");
    TestEnv::WriteFile(big, QByteArray(64 * 1024 * 1024, 'x'));
    window->show();
    ConnectFromMenu(0);
    Go(m_remote);
    bool closed = false;
    QObject::connect(Child<QProgressBar>(*window, "pbProgress"), &QProgressBar::valueChanged, window.get(), [&](int value) {
        if (!closed && value > 0) {
            closed = true;
            window->close();
        }
    });
    ModalScript script;
    script.Then([&](QDialog &d) { return AnswerFile(d, big); });
    Child<QToolButton>(*window, "btUpload")->click();
    while (!closed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(window->IsBusy());
    EXPECT_FALSE(window->isVisible());
    // The window goes at once; its worker stops the upload on its own.
    window.reset();
    EXPECT_FALSE(NamesIn(m_remoteLocal).contains(QStringLiteral("big.bin")));
}

} // namespace
