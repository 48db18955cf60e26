#include "gui/editing/appswizard.h"

#include "engine/appsdata/appcatalogue.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/wizarddestination.h"
#include "gui/editing/schedulepage.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"
#include "options/options.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const char *const kHeadings[TfrmWizard_AppsDataBackup::PageCount] = {
    "What do you want to backup?", "Where to store your backup?", "When to start backup?"};

// The untranslated category of a category node.
constexpr int kCategoryRole = Qt::UserRole + 1;
} // namespace

TfrmWizard_AppsDataBackup::TfrmWizard_AppsDataBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWizard_AppsDataBackup"));
    resize(720, 520);
    m_lbHeading = new QLabel(this);
    m_lbHeading->setObjectName(QStringLiteral("lbHeading"));
    QFont headingFont = m_lbHeading->font();
    headingFont.setPointSize(headingFont.pointSize() + 4);
    headingFont.setBold(true);
    m_lbHeading->setFont(headingFont);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcWizard"));
    auto *sources = new QWidget(m_pages);
    sources->setObjectName(QStringLiteral("cardWizard_Sources"));
    m_tree = new QTreeWidget(sources);
    m_tree->setObjectName(QStringLiteral("tvApps"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lbTotal = new QLabel(sources);
    m_lbTotal->setObjectName(QStringLiteral("lbTotal"));
    auto *sourcesLayout = new QVBoxLayout(sources);
    sourcesLayout->addWidget(m_tree, 1);
    sourcesLayout->addWidget(m_lbTotal);
    m_destination = new TWizardDestinationPage(m_pages);
    m_destination->setObjectName(QStringLiteral("cardWizard_Destination"));
    m_schedule = new TSchedulePage(m_pages);
    m_schedule->setObjectName(QStringLiteral("cardWizard_Scheduler"));
    m_pages->addWidget(sources);
    m_pages->addWidget(m_destination);
    m_pages->addWidget(m_schedule);

    btBack = new QPushButton(this);
    btBack->setObjectName(QStringLiteral("btBack"));
    btNext = new QPushButton(this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btDone = new QToolButton(this);
    btDone->setObjectName(QStringLiteral("btDone"));
    btDone->setPopupMode(QToolButton::MenuButtonPopup);
    btDone->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(btDone);
    m_acSave = menu->addAction(QString());
    m_acSave->setObjectName(QStringLiteral("acSave"));
    m_acSaveAndRun = menu->addAction(QString());
    m_acSaveAndRun->setObjectName(QStringLiteral("acSaveAndRun"));
    btDone->setMenu(menu);
    for (QPushButton *b : {btBack, btNext, btCancel})
        b->setAutoDefault(false);
    connect(btBack, &QPushButton::clicked, this, &TfrmWizard_AppsDataBackup::Back);
    connect(btNext, &QPushButton::clicked, this, &TfrmWizard_AppsDataBackup::Next);
    connect(btCancel, &QPushButton::clicked, this, [this] { done(0); });
    connect(btDone, &QToolButton::clicked, this, [this] { Save(1); });
    connect(m_acSave, &QAction::triggered, this, [this] { Save(1); });
    connect(m_acSaveAndRun, &QAction::triggered, this, [this] { Save(2); });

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

void TfrmWizard_AppsDataBackup::buildTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_tree->clear();
    EnsureAppCatalogue();
    const QList<TAppData> catalogue = AppCatalogue();
    QList<QTreeWidgetItem *> categories;
    for (const TAppData &app : catalogue) {
        QTreeWidgetItem *category = nullptr;
        for (QTreeWidgetItem *c : std::as_const(categories)) {
            if (c->data(0, kCategoryRole).toString() == app.Category)
                category = c;
        }
        if (!category) {
            category = new QTreeWidgetItem(m_tree);
            category->setData(0, kCategoryRole, app.Category);
            category->setFlags(Qt::ItemIsEnabled);
            categories.append(category);
        }
        if (!IsAppPresent(app))
            continue;
        auto *item = new QTreeWidgetItem(category, {app.AppName});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
    }
    for (QTreeWidgetItem *c : std::as_const(categories)) {
        if (c->childCount() == 0)
            c->setDisabled(true);
        c->setExpanded(true);
    }
    translateTexts();
    QApplication::restoreOverrideCursor();
}

void TfrmWizard_AppsDataBackup::ClearControls()
{
    m_destination->Clear();
    m_schedule->Clear();
    buildTree();
    showPage(cardWizard_Sources);
}

void TfrmWizard_AppsDataBackup::JobToControls(const TJob_AppsData &job)
{
    ClearControls();
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i) {
            QTreeWidgetItem *item = category->child(i);
            item->setCheckState(0, job.AppNames.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_destination->Load(job.DestinationSettings);
    m_schedule->Load(job.SchedulingSettings);
    showPage(cardWizard_Sources);
}

void TfrmWizard_AppsDataBackup::ControlsToJob(TJob_AppsData &job) const
{
    job.AppNames = CheckedApplications();
    m_destination->Store(job.DestinationSettings);
    m_schedule->Store(job.SchedulingSettings);
    job.SetDerivedFields();
}

QStringList TfrmWizard_AppsDataBackup::CheckedApplications() const
{
    QStringList out;
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        const QTreeWidgetItem *category = m_tree->topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i) {
            if (category->child(i)->checkState(0) == Qt::Checked)
                out.append(category->child(i)->text(0));
        }
    }
    return out;
}

void TfrmWizard_AppsDataBackup::showEvent(QShowEvent *event)
{
    translateTexts();
    QDialog::showEvent(event);
}

int TfrmWizard_AppsDataBackup::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TfrmWizard_AppsDataBackup::showPage(int page)
{
    page = qBound(0, page, PageCount - 1);
    m_pages->setCurrentIndex(page);
    m_lbHeading->setText(Translate(QLatin1String(kHeadings[page])));
    btBack->setEnabled(page > 0);
    btNext->setEnabled(page < PageCount - 1);
    btDone->setEnabled(page == PageCount - 1);
}

void TfrmWizard_AppsDataBackup::Next()
{
    const int page = CurrentPage();
    if (page >= PageCount - 1)
        return;
    if (page == cardWizard_Sources && CheckedApplications().isEmpty()) {
        ShowMessageDialog(Translate(QStringLiteral("Please add one or more sources to the list")), mtWarning, mbOK, 0,
                          this);
        return;
    }
    if (page == cardWizard_Destination && !m_destination->Check())
        return;
    showPage(page + 1);
}

void TfrmWizard_AppsDataBackup::Back()
{
    if (CurrentPage() > 0)
        showPage(CurrentPage() - 1);
}

void TfrmWizard_AppsDataBackup::Save(int tag)
{
    if (CurrentPage() != PageCount - 1 || !m_schedule->Check())
        return;
    done(tag == 2 ? 2 : 1);
}

void TfrmWizard_AppsDataBackup::translateTexts()
{
    const auto T = [](const char *text) { return Translate(QString::fromUtf8(text)); };
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        QString text = Translate(category->data(0, kCategoryRole).toString());
        if (category->childCount() == 0)
            text += QStringLiteral(" (") + T("No items found") + QLatin1Char(')');
        category->setText(0, text);
    }
    const int total = int(AppCatalogue().size());
    m_lbTotal->setText(FillPercentS(T("Total number of applications in the database: %s"), {QString::number(total)}));
    m_destination->TranslateTexts();
    m_schedule->TranslateTexts();
    btBack->setText(T("Back"));
    btNext->setText(T("Next"));
    btDone->setText(T("Save"));
    btCancel->setText(T("Cancel"));
    m_acSave->setText(T("Save"));
    m_acSaveAndRun->setText(T("Save && Run"));
    showPage(CurrentPage());
}

int RunAppsDataWizard(TJob_AppsData &job, const QString &caption, bool clear, QWidget *parent)
{
    TfrmWizard_AppsDataBackup wizard(parent);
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
