#pragma once
// The three-page wizard of a drive-image job: the drives to image, where to
// store the images (a disk or a network share, and how many versions to
// keep) and the schedule. ClearControls prepares a new job, JobToControls
// shows an existing one, ControlsToJob writes the controls back. The
// window's result tag is 0 (cancelled), 1 ("Save") or 2 ("Save && Run").
#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TJob_DriveImage;
class TSchedulePage;

class TfrmWizard_DriveImageBackup : public QDialog {
    Q_OBJECT
public:
    enum Page { cardWizard_Sources, cardWizard_Destination, cardWizard_Scheduler, PageCount };

    explicit TfrmWizard_DriveImageBackup(QWidget *parent = nullptr);

    void ClearControls();
    void JobToControls(const TJob_DriveImage &job);
    void ControlsToJob(TJob_DriveImage &job) const;

    int CurrentPage() const;
    void Next();
    void Back();
    void Save(int tag);
    QString NetworkPassword() const { return m_networkPassword; }

    QTreeWidget *lvDrives;
    QRadioButton *rbDisk;
    QRadioButton *rbNetwork;
    QComboBox *cbDisk;
    QLineEdit *edNetworkUsername;
    QPushButton *btNetworkSetPassword;
    QLabel *lbNetworkPasswordStatus;
    QLineEdit *edNetworkPath;
    QPushButton *btNetworkChoose;
    QCheckBox *chKeepVersions;
    QSpinBox *sedVersionsToKeep;
    TSchedulePage *m_schedule;
    QPushButton *btBack;
    QPushButton *btNext;
    QPushButton *btCancel;
    QToolButton *btDone;
    QAction *acSave;
    QAction *acSaveAndRun;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void translateTexts();
    void showPage(int page);
    bool checkPage(int page);
    void fillDrives();
    void updateDestinationControls();

    QString m_networkPassword;
    QLabel *m_lbHeading;
    QStackedWidget *m_pages;
    QLabel *m_lbUser, *m_lbPassword, *m_lbPath;
};

// Runs the wizard on `job` (cleared first for a new job); on acceptance the
// job holds the settings. Returns the result tag.
int RunDriveImageWizard(TJob_DriveImage &job, const QString &caption, bool clear, QWidget *parent = nullptr);
