#pragma once
// The FTP accounts window: the account names in the order they were added,
// "Add...", "Remove", "Edit..." and "Close". Every change is saved at once
// (ftpaccountactions.h).
#include <QDialog>

class QListWidget;
class QPushButton;

class TfrmFTPAccountsList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFTPAccountsList(QWidget *parent = nullptr);

    // Refills the list with the account names, selecting `select` (-1: none).
    void FillList(int select = -1);

    void Add();
    void Edit();
    void Remove();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();

    QListWidget *m_list;
    QPushButton *m_btAdd, *m_btRemove, *m_btEdit, *m_btClose;
};
