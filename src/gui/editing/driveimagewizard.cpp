#include "gui/editing/driveimagewizard.h"

#include "base/bytesize.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/folderpicker.h"
#include "gui/editing/schedulepage.h"
#include "gui/tools/passwordset.h"
#include "jobs/jobkinds.h"
#include "options/options.h"
#include "platform/imagedrives.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

void warn(const QString &englishText, QWidget *parent)
{
    ShowMessageDialog(Translate(englishText), mtWarning, mbOK, 0, parent);
}
} // namespace

TfrmWizard_DriveImageBackup::TfrmWizard_DriveImageBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWizard_DriveImageBackup"));
    resize(680, 480);
    m_lbHeading = named(new QLabel(this), "lbHeading");
    QFont headingFont = m_lbHeading->font();
    headingFont.setPointSize(headingFont.pointSize() + 4);
    headingFont.setBold(true);
    m_lbHeading->setFont(headingFont);
    m_pages = named(new QStackedWidget(this), "pcWizard");

    // Page 1: the drives, as mount point, label, file system and size.
    auto *sources = named(new QWidget(m_pages), "cardWizard_Sources");
    lvDrives = named(new QTreeWidget(sources), "lvDrives");
    lvDrives->setColumnCount(4);
    lvDrives->setRootIsDecorated(false);
    lvDrives->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *sourcesLayout = new QVBoxLayout(sources);
    sourcesLayout->addWidget(lvDrives);
    m_pages->addWidget(sources);

    // Page 2: a disk or a network share, and the versions to keep.
    auto *destination = named(new QWidget(m_pages), "cardWizard_Destination");
    rbDisk = named(new QRadioButton(destination), "rbDisk");
    rbNetwork = named(new QRadioButton(destination), "rbNetwork");
    cbDisk = named(new QComboBox(destination), "cbDisk");
    m_lbUser = new QLabel(destination);
    edNetworkUsername = named(new QLineEdit(destination), "edNetworkUsername");
    m_lbPassword = new QLabel(destination);
    btNetworkSetPassword = named(new QPushButton(destination), "btNetworkSetPassword");
    lbNetworkPasswordStatus = named(new QLabel(destination), "lbNetworkPasswordStatus");
    m_lbPath = new QLabel(destination);
    edNetworkPath = named(new QLineEdit(destination), "edNetworkPath");
    btNetworkChoose = named(new QPushButton(destination), "btNetworkChoose");
    chKeepVersions = named(new QCheckBox(destination), "chKeepVersions");
    sedVersionsToKeep = named(new QSpinBox(destination), "sedVersionsToKeep");
    sedVersionsToKeep->setRange(1, 9999);
    connect(rbDisk, &QRadioButton::toggled, this, [this] { updateDestinationControls(); });
    connect(rbNetwork, &QRadioButton::toggled, this, [this] { updateDestinationControls(); });
    connect(chKeepVersions, &QCheckBox::toggled, sedVersionsToKeep, &QSpinBox::setEnabled);
    connect(btNetworkSetPassword, &QPushButton::clicked, this, [this] {
        TfrmPassword::ChangePassword(m_networkPassword, this);
        lbNetworkPasswordStatus->setText(TfrmPassword::StatusText(m_networkPassword));
    });
    connect(btNetworkChoose, &QPushButton::clicked, this, [this] {
        QString folder;
        if (ChooseFolder(QStringLiteral("Choose a Network folder"), edNetworkPath->text(), folder, this))
            edNetworkPath->setText(folder);
    });
    auto *g = new QGridLayout;
    g->addWidget(rbDisk, 0, 0);
    g->addWidget(cbDisk, 0, 1, 1, 2);
    g->addWidget(rbNetwork, 1, 0, 1, 3);
    g->addWidget(m_lbUser, 2, 0);
    g->addWidget(edNetworkUsername, 2, 1, 1, 2);
    g->addWidget(m_lbPassword, 3, 0);
    g->addWidget(btNetworkSetPassword, 3, 1);
    g->addWidget(lbNetworkPasswordStatus, 3, 2);
    g->addWidget(m_lbPath, 4, 0);
    g->addWidget(edNetworkPath, 4, 1);
    g->addWidget(btNetworkChoose, 4, 2);
    auto *keep = new QHBoxLayout;
    keep->addWidget(chKeepVersions);
    keep->addWidget(sedVersionsToKeep);
    keep->addStretch(1);
    auto *destinationLayout = new QVBoxLayout(destination);
    destinationLayout->addLayout(g);
    destinationLayout->addSpacing(12);
    destinationLayout->addLayout(keep);
    destinationLayout->addStretch(1);
    m_pages->addWidget(destination);

    // Page 3: the schedule.
    m_schedule = named(new TSchedulePage(m_pages), "cardWizard_Scheduler");
    m_pages->addWidget(m_schedule);

    btBack = named(new QPushButton(this), "btBack");
    btNext = named(new QPushButton(this), "btNext");
    btCancel = named(new QPushButton(this), "btCancel");
    btDone = named(new QToolButton(this), "btDone");
    btDone->setPopupMode(QToolButton::MenuButtonPopup);
    btDone->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(btDone);
    acSave = menu->addAction(QString());
    acSave->setObjectName(QStringLiteral("acSave"));
    acSaveAndRun = menu->addAction(QString());
    acSaveAndRun->setObjectName(QStringLiteral("acSaveAndRun"));
    btDone->setMenu(menu);
    for (QPushButton *b : {btBack, btNext, btCancel})
        b->setAutoDefault(false);
    connect(btBack, &QPushButton::clicked, this, &TfrmWizard_DriveImageBackup::Back);
    connect(btNext, &QPushButton::clicked, this, &TfrmWizard_DriveImageBackup::Next);
    connect(btCancel, &QPushButton::clicked, this, [this] { done(0); });
    connect(btDone, &QToolButton::clicked, this, [this] { Save(1); });
    connect(acSave, &QAction::triggered, this, [this] { Save(1); });
    connect(acSaveAndRun, &QAction::triggered, this, [this] { Save(2); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btBack);
    buttons->addWidget(btNext);
    buttons->addWidget(btDone);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbHeading);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    ClearControls();
}

void TfrmWizard_DriveImageBackup::showEvent(QShowEvent *event)
{
    translateTexts();
    QDialog::showEvent(event);
}

void TfrmWizard_DriveImageBackup::translateTexts()
{
    lvDrives->setHeaderLabels({Translate(QStringLiteral("Drive")), Translate(QStringLiteral("Label")),
                               Translate(QStringLiteral("File system")), Translate(QStringLiteral("Size"))});
    rbDisk->setText(Translate(QStringLiteral("Disk:")));
    rbNetwork->setText(Translate(QStringLiteral("Network")));
    m_lbUser->setText(Translate(QStringLiteral("Username:")));
    m_lbPassword->setText(Translate(QStringLiteral("Password:")));
    btNetworkSetPassword->setText(Translate(QStringLiteral("Set Password")) + QStringLiteral("..."));
    lbNetworkPasswordStatus->setText(TfrmPassword::StatusText(m_networkPassword));
    m_lbPath->setText(Translate(QStringLiteral("UNC - path:")));
    btNetworkChoose->setText(Translate(QStringLiteral("Choose...")));
    chKeepVersions->setText(Translate(QStringLiteral("Keep the following number of backup versions:")));
    m_schedule->TranslateTexts();
    btBack->setText(Translate(QStringLiteral("Back")));
    btNext->setText(Translate(QStringLiteral("Next")));
    btDone->setText(Translate(QStringLiteral("Save")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    acSave->setText(Translate(QStringLiteral("Save")));
    acSaveAndRun->setText(Translate(QStringLiteral("Save && Run")));
    showPage(CurrentPage());
}

void TfrmWizard_DriveImageBackup::fillDrives()
{
    lvDrives->clear();
    cbDisk->clear();
    for (const ImageDrive &d : ImageDrives::List()) {
        auto *item = new QTreeWidgetItem(lvDrives, {d.mountPoint, d.label, d.fileSystem, FormatByteSize(d.sizeBytes)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
        cbDisk->addItem(d.mountPoint);
    }
    cbDisk->setCurrentIndex(-1);
}

void TfrmWizard_DriveImageBackup::updateDestinationControls()
{
    const bool disk = rbDisk->isChecked();
    cbDisk->setEnabled(disk);
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbUser, edNetworkUsername, m_lbPassword, btNetworkSetPassword,
                                                       lbNetworkPasswordStatus, m_lbPath, edNetworkPath, btNetworkChoose})
        w->setEnabled(!disk);
}

void TfrmWizard_DriveImageBackup::ClearControls()
{
    fillDrives();
    rbDisk->setChecked(true);
    edNetworkUsername->clear();
    edNetworkPath->clear();
    m_networkPassword.clear();
    lbNetworkPasswordStatus->setText(TfrmPassword::StatusText(m_networkPassword));
    sedVersionsToKeep->setValue(3);
    chKeepVersions->setChecked(false);
    sedVersionsToKeep->setEnabled(false);
    m_schedule->Clear();
    updateDestinationControls();
    showPage(cardWizard_Sources);
}

void TfrmWizard_DriveImageBackup::JobToControls(const TJob_DriveImage &job)
{
    ClearControls();
    for (int i = 0; i < lvDrives->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvDrives->topLevelItem(i);
        item->setCheckState(0, job.SourceDrivesList.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
    const TDestinationSettings &d = job.DestinationSettings;
    rbNetwork->setChecked(d.DestinationType == dtNetwork);
    rbDisk->setChecked(d.DestinationType != dtNetwork);
    if (cbDisk->findText(d.LocalOrExternalDrive.Disk) < 0 && !d.LocalOrExternalDrive.Disk.isEmpty())
        cbDisk->addItem(d.LocalOrExternalDrive.Disk);
    cbDisk->setCurrentIndex(cbDisk->findText(d.LocalOrExternalDrive.Disk));
    edNetworkUsername->setText(d.Network.Username);
    m_networkPassword = d.Network.Password;
    lbNetworkPasswordStatus->setText(TfrmPassword::StatusText(m_networkPassword));
    edNetworkPath->setText(d.Network.UNCPath);
    chKeepVersions->setChecked(job.AutocleanOldBackups);
    sedVersionsToKeep->setEnabled(job.AutocleanOldBackups);
    bool ok = false;
    const int keep = job.NumberOfBackupVersionsToKeep.toInt(&ok);
    sedVersionsToKeep->setValue(ok ? keep : 3);
    m_schedule->Load(job.SchedulingSettings);
    updateDestinationControls();
    showPage(cardWizard_Sources);
}

void TfrmWizard_DriveImageBackup::ControlsToJob(TJob_DriveImage &job) const
{
    job.SourceDrivesList.clear();
    for (int i = 0; i < lvDrives->topLevelItemCount(); ++i) {
        if (lvDrives->topLevelItem(i)->checkState(0) == Qt::Checked)
            job.SourceDrivesList.append(lvDrives->topLevelItem(i)->text(0));
    }
    TDestinationSettings &d = job.DestinationSettings;
    d.DestinationType = rbNetwork->isChecked() ? dtNetwork : dtLocalOrExternalDrive;
    d.LocalOrExternalDrive.Disk = cbDisk->currentText();
    d.LocalOrExternalDrive.Subfolder = QString();
    d.Network.Username = edNetworkUsername->text();
    d.Network.Password = m_networkPassword;
    d.Network.UNCPath = edNetworkPath->text();
    job.AutocleanOldBackups = chKeepVersions->isChecked();
    job.NumberOfBackupVersionsToKeep = sedVersionsToKeep->text();
    m_schedule->Store(job.SchedulingSettings);
    job.SetDerivedFields();
}

int TfrmWizard_DriveImageBackup::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TfrmWizard_DriveImageBackup::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    static const char *const headings[PageCount] = {"What do you want to backup?", "Where to store your backup?",
                                                     "When to start backup?"};
    m_lbHeading->setText(Translate(QLatin1String(headings[page])));
    btBack->setEnabled(page > 0);
    btNext->setEnabled(page < PageCount - 1);
    btDone->setEnabled(page == PageCount - 1);
}

bool TfrmWizard_DriveImageBackup::checkPage(int page)
{
    if (page == cardWizard_Sources) {
        for (int i = 0; i < lvDrives->topLevelItemCount(); ++i) {
            if (lvDrives->topLevelItem(i)->checkState(0) == Qt::Checked)
                return true;
        }
        warn(QStringLiteral("Please add one or more sources to the list"), this);
        return false;
    }
    if (page == cardWizard_Destination) {
        if (rbDisk->isChecked() && cbDisk->currentIndex() < 0) {
            warn(QStringLiteral("Please choose a disk"), this);
            return false;
        }
        if (rbNetwork->isChecked() && edNetworkPath->text().size() <= 1) {
            warn(QStringLiteral("Please choose correct UNC-path"), this);
            return false;
        }
    }
    return true;
}

void TfrmWizard_DriveImageBackup::Next()
{
    const int page = CurrentPage();
    if (page < PageCount - 1 && checkPage(page))
        showPage(page + 1);
}

void TfrmWizard_DriveImageBackup::Back()
{
    if (CurrentPage() > 0)
        showPage(CurrentPage() - 1);
}

void TfrmWizard_DriveImageBackup::Save(int tag)
{
    if (CurrentPage() != PageCount - 1 || !m_schedule->Check())
        return;
    done(tag == 2 ? 2 : 1);
}

int RunDriveImageWizard(TJob_DriveImage &job, const QString &caption, bool clear, QWidget *parent)
{
    TfrmWizard_DriveImageBackup wizard(parent);
    if (clear)
        wizard.ClearControls();
    else
        wizard.JobToControls(job);
    wizard.setWindowTitle(caption);
    const int result = ExecModal(wizard);
    if (result != 1 && result != 2)
        return 0;
    wizard.ControlsToJob(job);
    return result;
}
