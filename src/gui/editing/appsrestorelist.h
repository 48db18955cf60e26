#pragma once
// The selection window of an application-data restore: one unchecked item
// per backed-up application, OK only while one is checked, and a loading
// panel (with the busy cursor) while the backup's job file is read.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

class TfrmRestoreList_AppsData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestoreList_AppsData(QWidget *parent = nullptr);
    ~TfrmRestoreList_AppsData() override;

    // Shows the window (not modal) with the loading panel, busy cursor on.
    void ShowLoading();
    bool IsLoading() const;
    // Fills the check list (the backup's application names, unchecked) and
    // hides the loading panel.
    void SetApplications(const QStringList &names);
    // The checked names, in list order.
    QStringList CheckedApplications() const;

    QListWidget *clApps() const { return m_list; }
    QPushButton *btOK() const { return m_btOK; }
    QPushButton *btCancel() const { return m_btCancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void endLoading();
    void updateOk();

    QLabel *m_lbPrompt;
    QStackedWidget *m_stack;
    QListWidget *m_list;
    QLabel *m_pnLoading;
    QPushButton *m_btOK;
    QPushButton *m_btCancel;
    bool m_busyCursor = false;
};
