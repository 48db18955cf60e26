#include "gui/ftp/ftpaccountslist.h"

#include "gui/common/messagedialog.h"
#include "gui/ftp/ftpaccountactions.h"
#include "options/options.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFTPAccountsList::TfrmFTPAccountsList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFTPAccountsList"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbAccounts"));
    m_btAdd = new QPushButton(this);
    m_btAdd->setObjectName(QStringLiteral("btAdd"));
    m_btRemove = new QPushButton(this);
    m_btRemove->setObjectName(QStringLiteral("btRemove"));
    m_btEdit = new QPushButton(this);
    m_btEdit->setObjectName(QStringLiteral("btEdit"));
    m_btClose = new QPushButton(this);
    m_btClose->setObjectName(QStringLiteral("btClose"));
    for (QPushButton *b : {m_btAdd, m_btRemove, m_btEdit})
        b->setAutoDefault(false);
    connect(m_btAdd, &QPushButton::clicked, this, &TfrmFTPAccountsList::Add);
    connect(m_btRemove, &QPushButton::clicked, this, &TfrmFTPAccountsList::Remove);
    connect(m_btEdit, &QPushButton::clicked, this, &TfrmFTPAccountsList::Edit);
    connect(m_btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TfrmFTPAccountsList::Edit);
    connect(m_list, &QListWidget::currentRowChanged, this, &TfrmFTPAccountsList::updateButtons);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_btAdd);
    buttons->addWidget(m_btRemove);
    buttons->addWidget(m_btEdit);
    buttons->addStretch(1);
    buttons->addWidget(m_btClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(420, 280);
}

void TfrmFTPAccountsList::FillList(int select)
{
    m_list->clear();
    for (const TFTPAccount &a : std::as_const(Options().FTPAccounts))
        m_list->addItem(a.AccName);
    m_list->setCurrentRow(select);
    updateButtons();
}

void TfrmFTPAccountsList::showEvent(QShowEvent *event)
{
    setWindowTitle(TranslatedCaption(QStringLiteral("FTP Accounts")));
    m_btAdd->setText(Translate(QStringLiteral("Add...")));
    m_btRemove->setText(Translate(QStringLiteral("Remove")));
    m_btEdit->setText(Translate(QStringLiteral("Edit...")));
    m_btClose->setText(Translate(QStringLiteral("Close")));
    updateButtons();
    QDialog::showEvent(event);
}

void TfrmFTPAccountsList::Add()
{
    const int index = AddFTPAccountWithEditor(this);
    if (index < 0)
        return;
    m_list->addItem(Options().FTPAccounts[index].AccName);
    m_list->setCurrentRow(index);
    updateButtons();
}

void TfrmFTPAccountsList::Edit()
{
    const int index = m_list->currentRow();
    if (index < 0 || !EditFTPAccountWithEditor(index, this))
        return;
    m_list->item(index)->setText(Options().FTPAccounts[index].AccName);
    m_list->setCurrentRow(index);
}

void TfrmFTPAccountsList::Remove()
{
    const int index = m_list->currentRow();
    int select = -1;
    if (index < 0 || !RemoveFTPAccountAsked(index, &select, this))
        return;
    delete m_list->takeItem(index);
    m_list->setCurrentRow(select);
    updateButtons();
}

void TfrmFTPAccountsList::updateButtons()
{
    const bool selected = m_list->currentRow() >= 0;
    m_btRemove->setEnabled(selected);
    m_btEdit->setEnabled(selected);
}
