#pragma once
// The three-page wizard in which an application-data job is created or
// edited: the applications (a tree of the catalogue's categories with the
// applications present on this computer), the destination and the
// schedule. ClearControls prepares a new job, JobToControls shows an
// existing one, ControlsToJob writes the controls back. The window's
// result tag is 0 (cancelled), 1 ("Save") or 2 ("Save && Run").
#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TJob_AppsData;
class TWizardDestinationPage;
class TSchedulePage;

class TfrmWizard_AppsDataBackup : public QDialog {
    Q_OBJECT
public:
    enum Page { cardWizard_Sources, cardWizard_Destination, cardWizard_Scheduler, PageCount };

    explicit TfrmWizard_AppsDataBackup(QWidget *parent = nullptr);

    void ClearControls();
    void JobToControls(const TJob_AppsData &job);
    void ControlsToJob(TJob_AppsData &job) const;

    int CurrentPage() const;
    void Next();
    void Back();
    // "Save" (1) or "Save && Run" (2): checks the schedule and closes.
    void Save(int tag);

    // The checked applications, in tree order.
    QStringList CheckedApplications() const;
    QTreeWidget *tvApps() const { return m_tree; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();
    void translateTexts();
    void showPage(int page);

    QLabel *m_lbHeading;
    QStackedWidget *m_pages;
    QTreeWidget *m_tree;
    QLabel *m_lbTotal;
    TWizardDestinationPage *m_destination;
    TSchedulePage *m_schedule;
    QPushButton *btBack;
    QPushButton *btNext;
    QPushButton *btCancel;
    QToolButton *btDone;
    QAction *m_acSave;
    QAction *m_acSaveAndRun;
};

// Runs the wizard on `job` (cleared first for a new job); on acceptance the
// job holds the settings. Returns the result tag.
int RunAppsDataWizard(TJob_AppsData &job, const QString &caption, bool clear, QWidget *parent = nullptr);
