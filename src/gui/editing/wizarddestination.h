#pragma once
// The destination page of a job wizard: four destination buttons (local or
// external disk, network share, FTP, cloud) with one card each, loaded from
// and stored into a job's destination settings, and checked on Next.
//
// An FTP destination is an account of the options (added, edited and
// removed on the card, saved at once) and a folder on its server chosen
// with the FTP client. Cloud destinations are shown but cannot be chosen
// for a new job in this version; a job edited here keeps its cloud settings.
#include "jobs/jobtypes.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

class TWizardDestinationPage : public QWidget {
    Q_OBJECT
public:
    explicit TWizardDestinationPage(QWidget *parent = nullptr);

    // A new job: the first destination, no drive, "/" subfolders, the last
    // FTP account, no network credentials.
    void Clear();
    void Load(const TDestinationSettings &d);
    void Store(TDestinationSettings &d) const;
    // The checks of Next; false keeps the wizard on the page (after the message).
    bool Check();
    // The texts in the current language.
    void TranslateTexts();

    int DestinationType() const;

private:
    void fillDrives(const QString &select);
    void fillFtpAccounts(int select);
    void updateFtpControls();
    void updateOpticalWarning();
    void chooseLocalSubfolder();
    void chooseNetworkFolder();
    void chooseFtpFolder();
    void setPasswordStatus();

    QString m_networkPassword;
    TCloudSettings m_cloud;
    TDestinationType m_loaded = dtLocalOrExternalDrive;

    QButtonGroup *bgDestination;
    QToolButton *m_destButtons[4];
    QStackedWidget *m_destCards;
    QLabel *m_destTitles[4];
    QComboBox *cbLocalExtDrive;
    QLabel *m_lbDisk, *m_lbLocalNote, *m_lbLocalSubfolder, *m_lbUdfWarning;
    QLineEdit *edLocalExtDiskSubfolder;
    QPushButton *m_btLocalChoose;
    QLabel *m_lbNetUser, *m_lbNetPassword, *m_lbNetPasswordStatus, *m_lbNetPath;
    QLineEdit *edNetworkUsername;
    QPushButton *m_btNetSetPassword;
    QLineEdit *edNetworkPath;
    QPushButton *m_btNetChoose;
    QLabel *m_lbFtpAccount, *m_lbFtpSubfolder;
    QComboBox *cbFTPAccounts;
    QPushButton *m_btFtpAdd, *m_btFtpRemove, *m_btFtpEdit, *m_btFtpChoose;
    QLineEdit *edFTPSubfolder;
    QLabel *m_lbCloudService, *m_lbCloudSubfolder, *m_lbCloudNote;
    QComboBox *cbCloudAccounts;
    QLineEdit *edCloudSubFolder;
};
