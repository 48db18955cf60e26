#include "gui/editing/wizarddestination.h"

#include "base/paths.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/folderpicker.h"
#include "gui/ftp/ftpaccountactions.h"
#include "gui/ftp/ftpclientwindow.h"
#include "gui/tools/passwordset.h"
#include "jobs/ftpdestination.h"
#include "options/options.h"
#include "platform/mountpoints.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

void warn(const QString &text, QWidget *parent)
{
    ShowMessageDialog(text, mtWarning, mbOK, 0, parent);
}
} // namespace

TWizardDestinationPage::TWizardDestinationPage(QWidget *parent) : QWidget(parent)
{
    bgDestination = new QButtonGroup(this);
    auto *row = new QHBoxLayout;
    const char *names[4] = {"btDestLocal", "btDestNetwork", "btDestFTP", "btDestCloud"};
    for (int i = 0; i < 4; ++i) {
        m_destButtons[i] = named(new QToolButton(this), names[i]);
        m_destButtons[i]->setCheckable(true);
        m_destButtons[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_destButtons[i]->setMinimumSize(120, 40);
        bgDestination->addButton(m_destButtons[i], i);
        row->addWidget(m_destButtons[i]);
    }
    row->addStretch(1);
    m_destCards = named(new QStackedWidget(this), "pcDestination");
    connect(bgDestination, &QButtonGroup::idClicked, m_destCards, &QStackedWidget::setCurrentIndex);

    QWidget *cards[4];
    for (int i = 0; i < 4; ++i) {
        cards[i] = new QWidget(m_destCards);
        m_destCards->addWidget(cards[i]);
        m_destTitles[i] = new QLabel(cards[i]);
        QFont f = m_destTitles[i]->font();
        f.setBold(true);
        m_destTitles[i]->setFont(f);
    }

    // Local or external disk.
    {
        auto *g = new QGridLayout(cards[0]);
        m_lbDisk = new QLabel(cards[0]);
        cbLocalExtDrive = named(new QComboBox(cards[0]), "cbLocalExtDrive");
        m_lbLocalNote = new QLabel(cards[0]);
        m_lbUdfWarning = named(new QLabel(cards[0]), "lbUdfWarning");
        m_lbUdfWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_lbUdfWarning->setWordWrap(true);
        m_lbUdfWarning->hide();
        connect(cbLocalExtDrive, &QComboBox::currentIndexChanged, this, &TWizardDestinationPage::updateOpticalWarning);
        m_lbLocalSubfolder = new QLabel(cards[0]);
        edLocalExtDiskSubfolder = named(new QLineEdit(cards[0]), "edLocalExtDiskSubfolder");
        m_btLocalChoose = named(new QPushButton(cards[0]), "btLocalChoose");
        connect(m_btLocalChoose, &QPushButton::clicked, this, &TWizardDestinationPage::chooseLocalSubfolder);
        g->addWidget(m_destTitles[0], 0, 0, 1, 3);
        g->addWidget(m_lbDisk, 1, 0);
        g->addWidget(cbLocalExtDrive, 1, 1, 1, 2);
        g->addWidget(m_lbLocalNote, 2, 1, 1, 2);
        g->addWidget(m_lbLocalSubfolder, 3, 0);
        g->addWidget(edLocalExtDiskSubfolder, 3, 1);
        g->addWidget(m_btLocalChoose, 3, 2);
        g->addWidget(m_lbUdfWarning, 4, 1, 1, 2);
        g->setRowStretch(5, 1);
        g->setColumnStretch(1, 1);
    }
    // Network.
    {
        auto *g = new QGridLayout(cards[1]);
        m_lbNetUser = new QLabel(cards[1]);
        edNetworkUsername = named(new QLineEdit(cards[1]), "edNetworkUsername");
        m_lbNetPassword = new QLabel(cards[1]);
        m_btNetSetPassword = named(new QPushButton(cards[1]), "btNetworkSetPassword");
        m_lbNetPasswordStatus = named(new QLabel(cards[1]), "lbNetworkPasswordStatus");
        m_lbNetPath = new QLabel(cards[1]);
        edNetworkPath = named(new QLineEdit(cards[1]), "edNetworkPath");
        m_btNetChoose = named(new QPushButton(cards[1]), "btNetworkChoose");
        connect(m_btNetChoose, &QPushButton::clicked, this, &TWizardDestinationPage::chooseNetworkFolder);
        connect(m_btNetSetPassword, &QPushButton::clicked, this, [this] {
            TfrmPassword::ChangePassword(m_networkPassword, this);
            setPasswordStatus();
        });
        g->addWidget(m_destTitles[1], 0, 0, 1, 3);
        g->addWidget(m_lbNetUser, 1, 0);
        g->addWidget(edNetworkUsername, 1, 1, 1, 2);
        g->addWidget(m_lbNetPassword, 2, 0);
        g->addWidget(m_btNetSetPassword, 2, 1);
        g->addWidget(m_lbNetPasswordStatus, 2, 2);
        g->addWidget(m_lbNetPath, 3, 0);
        g->addWidget(edNetworkPath, 3, 1);
        g->addWidget(m_btNetChoose, 3, 2);
        g->setRowStretch(4, 1);
        g->setColumnStretch(1, 1);
    }
    // FTP: an account of the options and a folder on its server.
    {
        auto *g = new QGridLayout(cards[2]);
        m_lbFtpAccount = new QLabel(cards[2]);
        cbFTPAccounts = named(new QComboBox(cards[2]), "cbFTPAccounts");
        m_btFtpAdd = named(new QPushButton(cards[2]), "btFTPAdd");
        m_btFtpRemove = named(new QPushButton(cards[2]), "btFTPRemove");
        m_btFtpEdit = named(new QPushButton(cards[2]), "btFTPEdit");
        m_lbFtpSubfolder = new QLabel(cards[2]);
        edFTPSubfolder = named(new QLineEdit(cards[2]), "edFTPSubfolder");
        m_btFtpChoose = named(new QPushButton(cards[2]), "btFTPChoose");
        for (QPushButton *b : {m_btFtpAdd, m_btFtpRemove, m_btFtpEdit, m_btFtpChoose})
            b->setAutoDefault(false);
        // Another account: its own folders, starting at the top.
        connect(cbFTPAccounts, &QComboBox::activated, this, [this] { edFTPSubfolder->setText(QStringLiteral("/")); });
        connect(m_btFtpAdd, &QPushButton::clicked, this, [this] {
            const int index = AddFTPAccountWithEditor(this);
            if (index < 0)
                return;
            fillFtpAccounts(index);
            edFTPSubfolder->setText(QStringLiteral("/"));
        });
        connect(m_btFtpEdit, &QPushButton::clicked, this, [this] {
            const int index = cbFTPAccounts->currentIndex();
            if (index >= 0 && EditFTPAccountWithEditor(index, this))
                cbFTPAccounts->setItemText(index, Options().FTPAccounts[index].AccName);
        });
        connect(m_btFtpRemove, &QPushButton::clicked, this, [this] {
            int select = -1;
            if (!RemoveFTPAccountAsked(cbFTPAccounts->currentIndex(), &select, this))
                return;
            fillFtpAccounts(select);
            edFTPSubfolder->setText(QStringLiteral("/"));
        });
        connect(m_btFtpChoose, &QPushButton::clicked, this, &TWizardDestinationPage::chooseFtpFolder);
        auto *accountButtons = new QHBoxLayout;
        accountButtons->addWidget(m_btFtpAdd);
        accountButtons->addWidget(m_btFtpRemove);
        accountButtons->addWidget(m_btFtpEdit);
        accountButtons->addStretch(1);
        g->addWidget(m_destTitles[2], 0, 0, 1, 3);
        g->addWidget(m_lbFtpAccount, 1, 0);
        g->addWidget(cbFTPAccounts, 1, 1, 1, 2);
        g->addLayout(accountButtons, 2, 1, 1, 2);
        g->addWidget(m_lbFtpSubfolder, 3, 0);
        g->addWidget(edFTPSubfolder, 3, 1);
        g->addWidget(m_btFtpChoose, 3, 2);
        g->setRowStretch(4, 1);
        g->setColumnStretch(1, 1);
    }
    // Cloud: shown, not yet choosable.
    {
        auto *v = new QVBoxLayout(cards[3]);
        auto *controls = new QWidget(cards[3]);
        auto *g = new QGridLayout(controls);
        m_lbCloudService = new QLabel(controls);
        cbCloudAccounts = named(new QComboBox(controls), "cbCloudAccounts");
        cbCloudAccounts->addItems({QStringLiteral("DropBox"), QStringLiteral("Google Drive"), QStringLiteral("One Drive")});
        m_lbCloudSubfolder = new QLabel(controls);
        edCloudSubFolder = named(new QLineEdit(controls), "edCloudSubFolder");
        g->addWidget(m_lbCloudService, 0, 0);
        g->addWidget(cbCloudAccounts, 0, 1);
        g->addWidget(m_lbCloudSubfolder, 1, 0);
        g->addWidget(edCloudSubFolder, 1, 1);
        controls->setEnabled(false);
        m_lbCloudNote = named(new QLabel(cards[3]), "lbCloudNote");
        m_lbCloudNote->setWordWrap(true);
        v->addWidget(m_destTitles[3]);
        v->addWidget(m_lbCloudNote);
        v->addWidget(controls);
        v->addStretch(1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_destCards, 1);
}

int TWizardDestinationPage::DestinationType() const
{
    return bgDestination->checkedId();
}

void TWizardDestinationPage::Clear()
{
    m_loaded = dtLocalOrExternalDrive;
    m_destButtons[dtLocalOrExternalDrive]->setChecked(true);
    m_destCards->setCurrentIndex(dtLocalOrExternalDrive);
    fillDrives(QString());
    edLocalExtDiskSubfolder->setText(QStringLiteral("/"));
    edNetworkUsername->clear();
    m_networkPassword.clear();
    setPasswordStatus();
    edNetworkPath->clear();
    fillFtpAccounts(int(Options().FTPAccounts.size()) - 1);
    edFTPSubfolder->setText(QStringLiteral("/"));
    m_cloud = TCloudSettings{};
    cbCloudAccounts->setCurrentIndex(0);
    edCloudSubFolder->setText(QStringLiteral("/"));
}

void TWizardDestinationPage::Load(const TDestinationSettings &d)
{
    m_loaded = d.DestinationType;
    const int dest = qBound(0, int(d.DestinationType), 3);
    m_destButtons[dest]->setChecked(true);
    m_destCards->setCurrentIndex(dest);
    fillDrives(d.LocalOrExternalDrive.Disk);
    edLocalExtDiskSubfolder->setText(d.LocalOrExternalDrive.Subfolder);
    edNetworkUsername->setText(d.Network.Username);
    m_networkPassword = d.Network.Password;
    setPasswordStatus();
    edNetworkPath->setText(d.Network.UNCPath);
    fillFtpAccounts(FindFTPAccountIndex(Options(), d.FTP.AccountID));
    edFTPSubfolder->setText(d.FTP.Subfolder);
    m_cloud = d.Cloud;
    cbCloudAccounts->setCurrentIndex(qMax(0, cbCloudAccounts->findText(d.Cloud.ServiceName)));
    edCloudSubFolder->setText(d.Cloud.Subfolder);
}

void TWizardDestinationPage::Store(TDestinationSettings &d) const
{
    d.DestinationType = static_cast<TDestinationType>(qBound(0, bgDestination->checkedId(), 3));
    d.LocalOrExternalDrive.Disk = cbLocalExtDrive->currentText();
    d.LocalOrExternalDrive.Subfolder = edLocalExtDiskSubfolder->text();
    d.Network.Username = edNetworkUsername->text();
    d.Network.Password = m_networkPassword;
    d.Network.UNCPath = edNetworkPath->text();
    const int ftpAccount = cbFTPAccounts->currentIndex();
    d.FTP = FtpDestination(ftpAccount < 0 ? -1 : cbFTPAccounts->itemData(ftpAccount).toInt(), edFTPSubfolder->text());
    // Cloud settings cannot be edited here yet: kept as they were.
    d.Cloud = m_cloud;
}

bool TWizardDestinationPage::Check()
{
    switch (bgDestination->checkedId()) {
    case dtLocalOrExternalDrive: {
        if (cbLocalExtDrive->currentIndex() < 0 || cbLocalExtDrive->currentText().isEmpty()) {
            warn(Translate(QStringLiteral("Please choose a disk")), this);
            return false;
        }
        QString sub = edLocalExtDiskSubfolder->text();
        if (sub.startsWith(QLatin1Char('/')))
            sub.remove(0, 1);
        const QString path = sub.isEmpty() ? cbLocalExtDrive->currentText()
                                           : JoinPath(cbLocalExtDrive->currentText(), sub);
        if (!QFileInfo(path).isDir())
            warn(Translate(QStringLiteral("The directory does not exist:")) + QStringLiteral("\r\n") + path, this);
        return true;
    }
    case dtNetwork:
        if (edNetworkPath->text().trimmed().size() <= 1) {
            warn(Translate(QStringLiteral("Please choose correct UNC-path")), this);
            return false;
        }
        return true;
    case dtFTP: {
        if (cbFTPAccounts->currentIndex() < 0) {
            warn(Translate(QStringLiteral("Please add FTP account")), this);
            return false;
        }
        const QString problem = FtpSubfolderError(edFTPSubfolder->text());
        if (!problem.isEmpty()) {
            ShowErrorDialog(problem, this);
            return false;
        }
        return true;
    }
    case dtCloud:
        if (m_loaded == dtCloud && !m_cloud.ServiceName.isEmpty())
            return true;
        warn(Translate(QStringLiteral("Cloud destinations cannot be chosen in this version of the program yet.")),
             this);
        return false;
    default:
        return false;
    }
}

void TWizardDestinationPage::TranslateTexts()
{
    const auto T = [](const char *text) { return Translate(QString::fromUtf8(text)); };
    const char *destinations[4] = {"Local or External Disk", "Network", "FTP", "Cloud"};
    for (int i = 0; i < 4; ++i) {
        m_destTitles[i]->setText(QStringLiteral("  ") + T(destinations[i]));
        m_destButtons[i]->setText(T(destinations[i]));
        m_destButtons[i]->setToolTip(T(destinations[i]));
    }
    m_lbDisk->setText(T("Disk:"));
    m_lbLocalNote->setText(T("Local or external HDD, Flash drive, DVD/Blue-ray etc."));
    m_lbUdfWarning->setText(T("Warning!  You have to format your CD/DVD in UDF format before to run backup."));
    m_lbLocalSubfolder->setText(T("Subfolder:"));
    m_btLocalChoose->setText(T("Choose..."));
    m_lbNetUser->setText(T("Username:"));
    m_lbNetPassword->setText(T("Password:"));
    m_btNetSetPassword->setText(T("Set Password") + QStringLiteral("..."));
    m_lbNetPath->setText(T("UNC - path:"));
    m_btNetChoose->setText(T("Choose..."));
    setPasswordStatus();
    m_lbFtpAccount->setText(T("Account:"));
    m_btFtpAdd->setText(T("Add..."));
    m_btFtpRemove->setText(T("Remove"));
    m_btFtpEdit->setText(T("Edit..."));
    m_lbFtpSubfolder->setText(T("Subfolder:"));
    m_btFtpChoose->setText(T("Choose..."));
    m_lbCloudService->setText(T("Service:"));
    m_lbCloudSubfolder->setText(T("Subfolder:"));
    m_lbCloudNote->setText(T("Cloud destinations cannot be chosen in this version of the program yet."));
}

void TWizardDestinationPage::fillDrives(const QString &select)
{
    cbLocalExtDrive->clear();
    QStringList drives = MountPoints::All();
    drives.removeDuplicates();
    drives.sort();
    if (!select.isEmpty() && !drives.contains(select))
        drives.append(select); // a folder outside the mount list stays choosable
    cbLocalExtDrive->addItems(drives);
    cbLocalExtDrive->setCurrentIndex(select.isEmpty() ? -1 : int(drives.indexOf(select)));
}

void TWizardDestinationPage::fillFtpAccounts(int select)
{
    cbFTPAccounts->clear();
    for (const TFTPAccount &a : std::as_const(Options().FTPAccounts))
        cbFTPAccounts->addItem(a.AccName, a.ID);
    cbFTPAccounts->setCurrentIndex(select);
    updateFtpControls();
}

void TWizardDestinationPage::updateFtpControls()
{
    const bool any = cbFTPAccounts->count() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{cbFTPAccounts, m_btFtpEdit, m_btFtpRemove, m_lbFtpSubfolder,
                                                       edFTPSubfolder, m_btFtpChoose})
        w->setEnabled(any);
}

void TWizardDestinationPage::updateOpticalWarning()
{
    const QString drive = cbLocalExtDrive->currentText();
    m_lbUdfWarning->setVisible(!drive.isEmpty() && MountPoints::IsOpticalDrive(drive));
}

void TWizardDestinationPage::chooseLocalSubfolder()
{
    QString folder;
    if (!ChooseFolder(QStringLiteral("Choose a subfolder"), cbLocalExtDrive->currentText(), folder, this))
        return;
    // The mount point is found on the link-free path; the subfolder is taken
    // relative to it on that same path.
    const QString real = QFileInfo(folder).canonicalFilePath().isEmpty() ? folder
                                                                          : QFileInfo(folder).canonicalFilePath();
    const QString mount = MountPoints::Of(real);
    fillDrives(mount);
    const QString relative = QDir(mount).relativeFilePath(real);
    edLocalExtDiskSubfolder->setText(relative == QStringLiteral(".") ? QStringLiteral("/")
                                                                     : QLatin1Char('/') + relative);
}

void TWizardDestinationPage::chooseNetworkFolder()
{
    QString folder;
    if (ChooseFolder(QStringLiteral("Choose a Network folder"), edNetworkPath->text(), folder, this))
        edNetworkPath->setText(folder);
}

void TWizardDestinationPage::chooseFtpFolder()
{
    const int index = cbFTPAccounts->currentIndex();
    if (index < 0)
        return;
    TfrmFTPClient client(this);
    client.InitialFTPAccountInd = index;
    client.ShowSelectedFileInPath = false;
    if (ExecModal(client) == QDialog::Accepted)
        edFTPSubfolder->setText(client.SelectedPath());
}

void TWizardDestinationPage::setPasswordStatus()
{
    m_lbNetPasswordStatus->setText(TfrmPassword::StatusText(m_networkPassword));
}
