#pragma once
// The FTP client: a small browser over the FTP accounts. Standalone (the
// main window's "FTP Client") it uploads, downloads, deletes and creates
// folders; as a picker (InitialFTPAccountInd >= 0, the wizards' "Choose...")
// it connects to that account at once and hands back the chosen path in the
// path field after "Select".
//
// Every server request runs on the session's worker thread
// (ftpsessionthread.h), one at a time: the window stays responsive, shows
// the busy cursor and disables what cannot be used meanwhile, and a
// transfer shows its progress and can be stopped with "Abort". Connection
// failures go to the transaction log in red; other failures show the
// program's error box and leave the window usable.
//
// Paths are absolute server paths; Home is the folder the server put the
// login in.
#include "storage/ftplisting.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class FtpClient;
class FtpSessionThread;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmFTPClient : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFTPClient(QWidget *parent = nullptr);
    ~TfrmFTPClient() override;

    // Set by the caller before showing.
    int InitialFTPAccountInd = -1;
    bool ShowSelectedFileInPath = true;

    // The server's current folder and the Home folder, as last reported.
    QString CurrentDir;
    QString FRootDir;
    QStringList FLastDirStack;

    // The path field: the folder shown, or the chosen path.
    QString SelectedPath() const;

    bool IsConnected() const { return m_connected; }
    // A request is under way on the worker thread.
    bool IsBusy() const { return m_busy; }
    // The entries listed, in the list's order.
    QStringList ListedNames() const;

    // What the buttons do.
    void ConnectToAccount(int index);
    void Disconnect();
    void ChangeDir(const QString &folder);
    void Up();
    void Back();
    void Home();
    void Upload();
    void Download();
    void RemoveSelected();
    void CreateFolder();
    void ShowSettings();
    void AbortTransfer();
    // Selects the entry of this name (nothing when there is none).
    void SelectEntry(const QString &name);

Q_SIGNALS:
    // A request has ended and what it brought is shown (messages included).
    void RequestFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    struct Outcome;
    // Runs on the worker thread.
    using Operation = std::function<void(FtpSessionThread &session, FtpClient &client)>;

    void translateTexts();
    void updateControls();
    void rebuildConnectMenu();
    // Runs `operation` on the worker and then lists `listFolder` (when not
    // empty); `push` records the folder shown now for Back.
    void request(Operation operation, const QString &listFolder, bool push, bool transfer = false);
    void finished(const Outcome &outcome, bool push, bool transfer);
    void showEntries(const QList<FtpEntry> &entries);
    void selectionChanged();
    void entryActivated(QTreeWidgetItem *item);
    void setBusy(bool busy);
    void log(const QString &line, const QColor &color);
    void beginTransfer(qint64 total);
    void transferProgress(qint64 done, qint64 total);
    void endSession();
    QString pathOf(const QString &name) const;
    QTreeWidgetItem *selectedItem() const;

    FtpSessionThread *m_session = nullptr;
    bool m_connected = false;
    bool m_busy = false;
    qint64 m_transferTotal = 0;
    int m_loggedTenth = 0;
    QString m_accountName;

    QToolButton *m_btConnect;
    QMenu *m_connectMenu;
    QPushButton *m_btDisconnect, *m_btSettings, *m_btHelp;
    QToolButton *m_btUpload, *m_btDownload, *m_btRemove, *m_btCreateFolder, *m_btUp, *m_btBack, *m_btHome;
    QWidget *m_toolButtons;
    QLineEdit *edSubpath;
    QTreeWidget *m_list;
    QListWidget *m_log;
    QLabel *m_lbStatus;
    QProgressBar *m_progress;
    QPushButton *m_btAbort, *m_btSelect, *m_btCancel;
};
