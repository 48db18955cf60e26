#include "gui/ftp/ftpclientwindow.h"

#include "base/bytesize.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/ftp/ftpaccountslist.h"
#include "gui/ftp/ftpsessionthread.h"
#include "jobs/jobtext.h"
#include "net/proxy.h"
#include "options/options.h"
#include "storage/ftpclient.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QColor kStatusColor(0, 0, 0);
const QColor kTransferColor(128, 0, 128);
const QColor kFailureColor(255, 0, 0);

enum ItemRole { FolderRole = Qt::UserRole, LinkRole, SizeRole };

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QString parentOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}
} // namespace

// What a request brought back to the window.
struct TfrmFTPClient::Outcome {
    bool failed = false;
    bool cancelled = false;
    QString error;
    bool listed = false;
    QString folder;
    QList<FtpEntry> entries;
    bool connected = true; // the session is still logged in
    // Set by a connection request.
    bool connectRequest = false;
    QString root;
};

TfrmFTPClient::TfrmFTPClient(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFTPClient"));
    resize(760, 560);
    // The top bar.
    m_btConnect = named(new QToolButton(this), "btConnect");
    m_btConnect->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_connectMenu = new QMenu(m_btConnect);
    m_connectMenu->setObjectName(QStringLiteral("mnConnect"));
    connect(m_connectMenu, &QMenu::aboutToShow, this, &TfrmFTPClient::rebuildConnectMenu);
    connect(m_btConnect, &QToolButton::clicked, this, [this] {
        if (InitialFTPAccountInd >= 0)
            ConnectToAccount(InitialFTPAccountInd);
    });
    m_btDisconnect = named(new QPushButton(this), "btDisconnect");
    m_btSettings = named(new QPushButton(this), "btSettings");
    m_btHelp = named(new QPushButton(this), "btHelp");
    connect(m_btDisconnect, &QPushButton::clicked, this, &TfrmFTPClient::Disconnect);
    connect(m_btSettings, &QPushButton::clicked, this, &TfrmFTPClient::ShowSettings);
    connect(m_btHelp, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.quorvane.org/manual/ftp-client.html")));
    });
    auto *top = new QHBoxLayout;
    top->addWidget(m_btConnect);
    top->addWidget(m_btDisconnect);
    top->addWidget(m_btSettings);
    top->addStretch(1);
    top->addWidget(m_btHelp);

    // The second bar: tools, the path, navigation.
    const auto tool = [this](const char *name, QStyle::StandardPixmap icon) {
        auto *b = named(new QToolButton(this), name);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    m_btUpload = tool("btUpload", QStyle::SP_ArrowUp);
    m_btDownload = tool("btDownload", QStyle::SP_ArrowDown);
    m_btRemove = tool("btRemove", QStyle::SP_TrashIcon);
    m_btCreateFolder = tool("btCreateFolder", QStyle::SP_FileDialogNewFolder);
    m_btUp = tool("btUp", QStyle::SP_FileDialogToParent);
    m_btBack = tool("btBack", QStyle::SP_ArrowBack);
    m_btHome = tool("btHome", QStyle::SP_DirHomeIcon);
    connect(m_btUpload, &QToolButton::clicked, this, &TfrmFTPClient::Upload);
    connect(m_btDownload, &QToolButton::clicked, this, &TfrmFTPClient::Download);
    connect(m_btRemove, &QToolButton::clicked, this, &TfrmFTPClient::RemoveSelected);
    connect(m_btCreateFolder, &QToolButton::clicked, this, &TfrmFTPClient::CreateFolder);
    connect(m_btUp, &QToolButton::clicked, this, &TfrmFTPClient::Up);
    connect(m_btBack, &QToolButton::clicked, this, &TfrmFTPClient::Back);
    connect(m_btHome, &QToolButton::clicked, this, &TfrmFTPClient::Home);
    m_toolButtons = new QWidget(this);
    auto *tools = new QHBoxLayout(m_toolButtons);
    tools->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {m_btUpload, m_btDownload, m_btRemove, m_btCreateFolder})
        tools->addWidget(b);
    edSubpath = named(new QLineEdit(this), "edSubpath");
    edSubpath->setReadOnly(true);
    auto *second = new QHBoxLayout;
    second->addWidget(m_toolButtons);
    second->addWidget(edSubpath, 1);
    for (QToolButton *b : {m_btUp, m_btBack, m_btHome})
        second->addWidget(b);

    // The entries and the transaction log.
    m_list = named(new QTreeWidget(this), "lvFiles");
    m_list->setColumnCount(3);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TfrmFTPClient::selectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TfrmFTPClient::entryActivated);
    m_log = named(new QListWidget(this), "lbLog");
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_list);
    split->addWidget(m_log);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    // The status bar and the bottom buttons.
    m_lbStatus = named(new QLabel(this), "lbStatus");
    m_progress = named(new QProgressBar(this), "pbProgress");
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_btAbort = named(new QPushButton(this), "btAbort");
    m_btAbort->hide();
    connect(m_btAbort, &QPushButton::clicked, this, &TfrmFTPClient::AbortTransfer);
    m_btSelect = named(new QPushButton(this), "btSelect");
    m_btCancel = named(new QPushButton(this), "btCancel");
    for (QPushButton *b : {m_btDisconnect, m_btSettings, m_btHelp, m_btAbort, m_btCancel})
        b->setAutoDefault(false);
    connect(m_btSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *status = new QHBoxLayout;
    status->addWidget(m_lbStatus);
    status->addWidget(m_progress, 1);
    status->addWidget(m_btAbort);
    status->addStretch(0);
    status->addWidget(m_btSelect);
    status->addWidget(m_btCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(split, 1);
    layout->addLayout(status);
}

TfrmFTPClient::~TfrmFTPClient()
{
    endSession();
}

void TfrmFTPClient::endSession()
{
    // The worker disconnects and ends on its own; nothing waits for it.
    if (m_session) {
        m_session->Shutdown();
        m_session = nullptr;
    }
    if (m_busy)
        setBusy(false);
    m_connected = false;
}

QString TfrmFTPClient::SelectedPath() const
{
    return edSubpath->text();
}

QStringList TfrmFTPClient::ListedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names.append(m_list->topLevelItem(i)->text(0));
    return names;
}

void TfrmFTPClient::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    setResult(0);
    FLastDirStack.clear();
    CurrentDir = QStringLiteral("/");
    edSubpath->setText(QStringLiteral("/"));
    m_list->clear();
    m_log->clear();
    const bool picker = InitialFTPAccountInd >= 0;
    m_btSelect->setVisible(picker);
    m_btCancel->setVisible(picker);
    m_toolButtons->setVisible(!picker);
    m_btSettings->setVisible(!picker);
    m_btConnect->setMenu(picker ? nullptr : m_connectMenu);
    m_btConnect->setPopupMode(picker ? QToolButton::DelayedPopup : QToolButton::InstantPopup);
    translateTexts();
    updateControls();
    if (picker)
        ConnectToAccount(InitialFTPAccountInd);
}

void TfrmFTPClient::done(int result)
{
    endSession();
    QDialog::done(result);
}

void TfrmFTPClient::translateTexts()
{
    setWindowTitle(Translate(QStringLiteral("FTP Client"))
                   + (m_accountName.isEmpty() ? QString() : QStringLiteral(" - ") + m_accountName));
    m_btConnect->setText(Translate(QStringLiteral("Connect")));
    m_btDisconnect->setText(Translate(QStringLiteral("Disconnect")));
    m_btSettings->setText(Translate(QStringLiteral("Settings")));
    m_btHelp->setText(Translate(QStringLiteral("Help")));
    m_btUpload->setToolTip(Translate(QStringLiteral("Upload")));
    m_btDownload->setToolTip(Translate(QStringLiteral("Download")));
    m_btRemove->setToolTip(Translate(QStringLiteral("Remove")));
    m_btCreateFolder->setToolTip(Translate(QStringLiteral("Create Folder")));
    m_btUp->setToolTip(Translate(QStringLiteral("Up")));
    m_btBack->setToolTip(Translate(QStringLiteral("Back")));
    m_btHome->setToolTip(Translate(QStringLiteral("Home")));
    m_list->setHeaderLabels({Translate(QStringLiteral("File")), Translate(QStringLiteral("Size")),
                             Translate(QStringLiteral("Last Modified"))});
    m_log->setToolTip(Translate(QStringLiteral("Transaction Log")));
    m_btAbort->setText(Translate(QStringLiteral("Abort")));
    m_btSelect->setText(Translate(QStringLiteral("Select")));
    m_btCancel->setText(Translate(QStringLiteral("Cancel")));
}

void TfrmFTPClient::updateControls()
{
    const bool online = m_connected;
    const bool idle = !m_busy;
    m_lbStatus->setText(Translate(online ? QStringLiteral("Online") : QStringLiteral("Offline")));
    m_btConnect->setEnabled(idle && !online && !Options().FTPAccounts.isEmpty());
    m_btDisconnect->setEnabled(online);
    for (QToolButton *b : {m_btUp, m_btHome, m_btRemove, m_btCreateFolder, m_btDownload, m_btUpload})
        b->setEnabled(idle && online);
    m_btBack->setEnabled(idle && online && !FLastDirStack.isEmpty());
    m_btSettings->setEnabled(idle);
    m_list->setEnabled(idle);
}

void TfrmFTPClient::rebuildConnectMenu()
{
    m_connectMenu->clear();
    const QVector<TFTPAccount> &accounts = Options().FTPAccounts;
    for (int i = 0; i < accounts.size(); ++i) {
        QAction *a = m_connectMenu->addAction(accounts[i].AccName);
        connect(a, &QAction::triggered, this, [this, i] { ConnectToAccount(i); });
    }
}

void TfrmFTPClient::log(const QString &line, const QColor &color)
{
    auto *item = new QListWidgetItem(line, m_log);
    item->setForeground(color);
    m_log->setCurrentItem(item);
    m_log->scrollToItem(item);
}

void TfrmFTPClient::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    updateControls();
}

void TfrmFTPClient::ConnectToAccount(int index)
{
    if (m_busy || index < 0 || index >= Options().FTPAccounts.size())
        return;
    const TFTPAccount account = Options().FTPAccounts[index];
    m_accountName = account.AccName;
    translateTexts();
    endSession();
    m_list->clear();
    QString proxyError;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(Options().Proxy, &proxyError);
    if (!proxy) {
        log(Translate(QStringLiteral("Connection failed: ")) + proxyError, kFailureColor);
        updateControls();
        return;
    }
    const FtpConnectionSettings settings = FtpConnectionSettings::FromAccount(account, *proxy);
    log(FillPercentS(Translate(QStringLiteral("Connecting to %s ...")),
                     {QStringLiteral("%1:%2").arg(settings.host).arg(settings.port)}),
        kStatusColor);
    m_session = new FtpSessionThread(this);
    m_session->start();
    setBusy(true);
    m_session->Post([this, settings](FtpSessionThread &session) {
        Outcome o;
        o.connectRequest = true;
        try {
            session.Client() = std::make_unique<FtpClient>(settings);
            session.Client()->Connect();
            o.root = session.Client()->EntryPath();
            o.entries = session.Client()->List(o.root);
            o.listed = true;
            o.folder = o.root;
        } catch (const FtpError &e) {
            o.failed = true;
            o.error = e.message();
            if (session.Client())
                session.Client()->Disconnect();
        }
        o.connected = !o.failed;
        session.Report([this, o] { finished(o, false, false); });
    });
}

void TfrmFTPClient::Disconnect()
{
    const bool was = m_connected || m_session;
    endSession();
    m_list->clear();
    edSubpath->setText(QStringLiteral("/"));
    CurrentDir = QStringLiteral("/");
    FLastDirStack.clear();
    if (was)
        log(Translate(QStringLiteral("Disconnected.")), kStatusColor);
    updateControls();
}

void TfrmFTPClient::request(Operation operation, const QString &listFolder, bool push, bool transfer)
{
    if (!m_session || m_busy)
        return;
    setBusy(true);
    if (transfer) {
        m_progress->setValue(0);
        m_progress->show();
        m_btAbort->show();
    }
    m_session->Post([this, operation, listFolder, push, transfer](FtpSessionThread &session) {
        Outcome o;
        if (!session.Client()) {
            o.failed = true;
            o.connected = false;
            session.Report([this, o, push, transfer] { finished(o, push, transfer); });
            return;
        }
        FtpClient &client = *session.Client();
        try {
            if (operation)
                operation(session, client);
        } catch (const FtpError &e) {
            o.failed = true;
            o.cancelled = e.kind() == FtpError::Cancelled;
            o.error = e.message();
        }
        // The folder is shown again whatever the request did, as the server
        // now has it.
        if (!listFolder.isEmpty()) {
            try {
                o.entries = client.List(listFolder);
                o.listed = true;
                o.folder = listFolder;
            } catch (const FtpError &e) {
                if (!o.failed) {
                    o.failed = true;
                    o.error = e.message();
                }
            }
        }
        o.connected = client.IsConnected();
        session.Report([this, o, push, transfer] { finished(o, push, transfer); });
    });
}

void TfrmFTPClient::finished(const Outcome &o, bool push, bool transfer)
{
    if (transfer) {
        m_progress->hide();
        m_btAbort->hide();
        log(Translate(QStringLiteral("Work end")), kTransferColor);
    }
    if (o.connectRequest) {
        m_connected = !o.failed;
        if (o.failed) {
            log(Translate(QStringLiteral("Connection failed: ")) + o.error, kFailureColor);
            if (m_session) {
                m_session->Shutdown();
                m_session = nullptr;
            }
        } else {
            log(Translate(QStringLiteral("Connected.")), kStatusColor);
            FRootDir = o.root;
        }
    }
    if (o.listed) {
        if (push && o.folder != CurrentDir)
            FLastDirStack.append(CurrentDir);
        CurrentDir = o.folder;
        edSubpath->setText(CurrentDir);
        showEntries(o.entries);
    }
    if (!o.connectRequest && !o.connected && m_connected) {
        // The server dropped the session: the next Connect starts a new one.
        m_connected = false;
        log(Translate(QStringLiteral("Disconnected.")), kStatusColor);
    }
    setBusy(false);
    if (o.failed && !o.connectRequest) {
        if (o.cancelled)
            log(o.error, kFailureColor);
        else if (!o.error.isEmpty())
            ShowErrorDialog(o.error, this);
    }
    updateControls();
    Q_EMIT RequestFinished();
}

void TfrmFTPClient::showEntries(const QList<FtpEntry> &entries)
{
    QList<FtpEntry> sorted = entries;
    // Folders first, then files, each by name as the user's language sorts.
    std::sort(sorted.begin(), sorted.end(), [](const FtpEntry &a, const FtpEntry &b) {
        if (a.isFolder() != b.isFolder())
            return a.isFolder();
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    m_list->clear();
    const QLocale locale = QLocale::system();
    const QString tempPrefix = FtpClient::TempNamePrefix();
    for (const FtpEntry &e : std::as_const(sorted)) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, e.name);
        item->setData(0, FolderRole, e.isFolder());
        item->setData(0, LinkRole, e.type == FtpEntry::Link);
        item->setData(0, SizeRole, e.size);
        item->setIcon(0, style()->standardIcon(e.isFolder()                ? QStyle::SP_DirIcon
                                               : e.type == FtpEntry::Link ? QStyle::SP_FileLinkIcon
                                                                          : QStyle::SP_FileIcon));
        if (!e.isFolder()) {
            if (e.size >= 0)
                item->setText(1, FormatByteSize(e.size));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            if (e.modified.isValid())
                item->setText(2, locale.toString(e.modified.toLocalTime(), QLocale::ShortFormat));
        }
        // A leftover of a broken upload is shown for what it is.
        if (e.name.startsWith(tempPrefix))
            item->setForeground(0, QColor(128, 128, 128));
    }
    selectionChanged();
}

QString TfrmFTPClient::pathOf(const QString &name) const
{
    return CurrentDir == QLatin1String("/") ? QLatin1Char('/') + name : CurrentDir + QLatin1Char('/') + name;
}

QTreeWidgetItem *TfrmFTPClient::selectedItem() const
{
    const QList<QTreeWidgetItem *> items = m_list->selectedItems();
    return items.isEmpty() ? nullptr : items.constFirst();
}

void TfrmFTPClient::SelectEntry(const QString &name)
{
    m_list->clearSelection();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->text(0) == name) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

void TfrmFTPClient::selectionChanged()
{
    const QTreeWidgetItem *item = selectedItem();
    if (!item) {
        edSubpath->setText(CurrentDir);
        return;
    }
    if (ShowSelectedFileInPath || item->data(0, FolderRole).toBool())
        edSubpath->setText(pathOf(item->text(0)));
}

void TfrmFTPClient::entryActivated(QTreeWidgetItem *item)
{
    // A link may lead to a folder: trying to list it tells.
    if (item && (item->data(0, FolderRole).toBool() || item->data(0, LinkRole).toBool()))
        ChangeDir(pathOf(item->text(0)));
}

void TfrmFTPClient::ChangeDir(const QString &folder)
{
    request(nullptr, folder, true);
}

void TfrmFTPClient::Up()
{
    request(nullptr, parentOf(CurrentDir), false);
}

void TfrmFTPClient::Back()
{
    if (FLastDirStack.isEmpty() || m_busy || !m_session)
        return;
    // The folder shown before is not recorded again: Back goes further back
    // each time.
    const QString target = FLastDirStack.takeLast();
    request(nullptr, target, false);
}

void TfrmFTPClient::Home()
{
    ChangeDir(FRootDir.isEmpty() ? QStringLiteral("/") : FRootDir);
}

void TfrmFTPClient::beginTransfer(qint64 total)
{
    m_transferTotal = total;
    m_loggedTenth = 0;
    log(FillPercentS(Translate(QStringLiteral("Beginning work: %s")), {QString::number(total)}), kTransferColor);
}

void TfrmFTPClient::transferProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        total = m_transferTotal;
    if (total > 0) {
        m_progress->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
        // One line per tenth, so that a large file does not flood the log.
        const int tenth = int(qBound(qint64(0), done * 10 / total, qint64(10)));
        if (tenth > m_loggedTenth) {
            m_loggedTenth = tenth;
            log(FillPercentS(Translate(QStringLiteral("Working: %s")), {QString::number(done)}), kTransferColor);
        }
    }
}

void TfrmFTPClient::Upload()
{
    if (!m_connected || m_busy)
        return;
    QFileDialog dialog(this, Translate(QStringLiteral("Upload")));
    dialog.setObjectName(QStringLiteral("UploadDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString local = dialog.selectedFiles().constFirst();
    const QString remote = pathOf(QFileInfo(local).fileName());
    beginTransfer(QFileInfo(local).size());
    request(
        [this, local, remote](FtpSessionThread &session, FtpClient &client) {
            client.UploadFile(local, remote,
                              session.TransferControl([this](qint64 done, qint64 total) { transferProgress(done, total); }));
        },
        CurrentDir, false, true);
}

void TfrmFTPClient::Download()
{
    if (!m_connected || m_busy)
        return;
    const QTreeWidgetItem *item = selectedItem();
    if (!item) {
        ShowMessageDialog(Translate(QStringLiteral("You must first select a file to download from the site.")),
                          mtWarning, mbOK, 0, this);
        return;
    }
    const QString name = item->text(0);
    if (item->data(0, FolderRole).toBool()) {
        ChangeDir(pathOf(name));
        return;
    }
    const QString extension = QFileInfo(name).suffix();
    QFileDialog dialog(this, Translate(QStringLiteral("Download")));
    dialog.setObjectName(QStringLiteral("DownloadDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question below is the program's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    if (!extension.isEmpty())
        filters << QStringLiteral("%1 files (*.%1)").arg(extension);
    filters << QStringLiteral("All Files (*)");
    dialog.setNameFilters(filters);
    dialog.selectFile(name);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString local = dialog.selectedFiles().constFirst();
    // No keeps the local file and downloads nothing. Yes replaces it, but
    // only once the download is complete: a failed or cancelled download
    // leaves it as it was.
    if (QFileInfo::exists(local)
        && ShowMessageDialog(Translate(QStringLiteral("File exists overwrite?")), mtWarning, mbYesNo, 0, this) != mrYes)
        return;
    const QString remote = pathOf(name);
    beginTransfer(item->data(0, SizeRole).toLongLong());
    request(
        [this, local, remote](FtpSessionThread &session, FtpClient &client) {
            client.DownloadFile(remote, local,
                                session.TransferControl([this](qint64 done, qint64 total) { transferProgress(done, total); }));
        },
        QString(), false, true);
}

void TfrmFTPClient::RemoveSelected()
{
    if (!m_connected || m_busy)
        return;
    const QTreeWidgetItem *item = selectedItem();
    if (!item) {
        ShowMessageDialog(Translate(QStringLiteral("You must first select a file or folder to delete from the site.")),
                          mtWarning, mbOK, 0, this);
        return;
    }
    const QString name = item->text(0);
    const bool folder = item->data(0, FolderRole).toBool();
    const bool yes = ShowMessageDialog(FillPercentS(Translate(QStringLiteral("Are you sure you want to delete %s?")), {name}),
                                       mtWarning, mbYesNo, 0, this)
                     == mrYes;
    if (!yes) {
        // Nothing is deleted; the folder is shown as the server has it now.
        request(nullptr, CurrentDir, false);
        return;
    }
    const QString path = pathOf(name);
    // A folder goes only when it is empty, as the server's remove-directory
    // command has it.
    request(
        [path, folder](FtpSessionThread &, FtpClient &client) {
            if (folder)
                client.RemoveEmptyFolder(path);
            else
                client.RemoveFile(path);
        },
        CurrentDir, false);
}

void TfrmFTPClient::CreateFolder()
{
    if (!m_connected || m_busy)
        return;
    QString name = QStringLiteral("New Folder");
    if (!ShowQueryInput(QStringLiteral("New folder"), QStringLiteral("New folder name:"), name, this))
        return;
    name = name.trimmed();
    if (!IsUsableEntryName(name)) {
        ShowErrorDialog(FillPercentS(Translate(QStringLiteral("\"%s\" cannot be used as a folder name.")), {name}),
                        this);
        return;
    }
    const QString path = pathOf(name);
    request([path](FtpSessionThread &, FtpClient &client) { client.MakePath(path); }, path, true);
}

void TfrmFTPClient::ShowSettings()
{
    if (m_busy)
        return;
    TfrmFTPAccountsList accounts(this);
    accounts.FillList();
    ExecModal(accounts);
    updateControls();
}

void TfrmFTPClient::AbortTransfer()
{
    if (m_session)
        m_session->CancelTransfer();
}
