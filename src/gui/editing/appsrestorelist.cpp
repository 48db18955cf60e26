#include "gui/editing/appsrestorelist.h"

#include "gui/common/messagedialog.h"
#include "options/options.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TfrmRestoreList_AppsData::TfrmRestoreList_AppsData(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRestoreList_AppsData"));
    resize(460, 380);
    m_lbPrompt = new QLabel(this);
    m_lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    m_stack = new QStackedWidget(this);
    m_list = new QListWidget(m_stack);
    m_list->setObjectName(QStringLiteral("clApps"));
    m_pnLoading = new QLabel(m_stack);
    m_pnLoading->setObjectName(QStringLiteral("pnLoading"));
    m_pnLoading->setAlignment(Qt::AlignCenter);
    m_pnLoading->setFrameShape(QFrame::StyledPanel);
    m_pnLoading->setAutoFillBackground(true);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_pnLoading);

    m_btOK = new QPushButton(this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btOK->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbPrompt);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    connect(m_btOK, &QPushButton::clicked, this, [this] {
        if (!CheckedApplications().isEmpty())
            done(1);
    });
    connect(m_btCancel, &QPushButton::clicked, this, [this] { done(0); });
    connect(m_list, &QListWidget::itemChanged, this, &TfrmRestoreList_AppsData::updateOk);
    updateOk();
}

TfrmRestoreList_AppsData::~TfrmRestoreList_AppsData()
{
    endLoading();
}

void TfrmRestoreList_AppsData::showEvent(QShowEvent *event)
{
    setWindowTitle(TranslatedCaption(QStringLiteral("Restore")));
    m_lbPrompt->setText(Translate(QStringLiteral("Please choose the applications you want to restore:")));
    m_pnLoading->setText(Translate(QStringLiteral("Loading the list of backups...")));
    m_btOK->setText(Translate(QStringLiteral("OK")));
    m_btCancel->setText(Translate(QStringLiteral("Cancel")));
    QDialog::showEvent(event);
}

void TfrmRestoreList_AppsData::hideEvent(QHideEvent *event)
{
    endLoading();
    QDialog::hideEvent(event);
}

void TfrmRestoreList_AppsData::ShowLoading()
{
    m_list->clear();
    m_stack->setCurrentWidget(m_pnLoading);
    updateOk();
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    setModal(false);
    show();
    raise();
    repaint();
    // Paint the panel now: the main thread is blocked while the list is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TfrmRestoreList_AppsData::IsLoading() const
{
    return m_stack->currentWidget() == m_pnLoading;
}

void TfrmRestoreList_AppsData::endLoading()
{
    m_stack->setCurrentWidget(m_list);
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    updateOk();
}

void TfrmRestoreList_AppsData::SetApplications(const QStringList &names)
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    endLoading();
}

QStringList TfrmRestoreList_AppsData::CheckedApplications() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            out.append(m_list->item(i)->text());
    }
    return out;
}

void TfrmRestoreList_AppsData::updateOk()
{
    m_btOK->setEnabled(!IsLoading() && !CheckedApplications().isEmpty());
}
