#pragma once
// The new-version window TfrmNewVersion: the news of a newer or required
// version (from NewAppVersionExists), "Update Now" to download, check and
// open the installer, and "Cancel", which reads "Abort" while a download
// runs. Its result tag decides whether the program goes on starting: 1 when
// shown, 0 once the update was started or when the running version may no
// longer run.
#include "app/startupupdatecheck.h"
#include "app/updatedownload.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmNewVersion : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewVersion(QWidget *parent = nullptr);
    ~TfrmNewVersion() override;

    // Fills the window with a check's answer; `settings` are the requests'
    // (the options' proxy, the time-outs).
    void SetNewVersion(const NewVersionInfo &info, const UpdateHttpSettings &settings);

    QString strSoftwareInstallerFileName;
    bool MustUpdate = false;
    bool AbortButtonIsClicked = false;

    // Opens a downloaded installer or the download page with the desktop's
    // default handler; tests replace the opener to record what was opened.
    using Opener = std::function<bool(const QUrl &url)>;
    static void SetOpenerForTests(Opener opener);

    QLabel *lbMessage() const { return m_lbMessage; }
    QPushButton *btUpdateNow() const { return m_btUpdateNow; }
    QPushButton *btCancel() const { return m_btCancel; }
    QProgressBar *pbDownload() const { return m_pbDownload; }

public Q_SLOTS:
    // Every way of closing ends here; during a download a close asks it to
    // stop (the window closes when it has).
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateNow();
    void cancelClicked();
    void downloadFinished(const InstallerDownloadResult &result);

    NewVersionInfo m_info;
    UpdateHttpSettings m_settings;
    InstallerDownload m_download;
    bool m_closing = false;
    QLabel *m_lbMessage;
    QLabel *m_imNewVersion;
    QPushButton *m_btUpdateNow;
    QPushButton *m_btCancel;
    QProgressBar *m_pbDownload;
};

// Step 8 of the start: waits for `check` and, when it found a newer or a
// required version, shows the new-version window modally. True when the
// program goes on starting.
bool AskForUpdateAtStart(StartupUpdateCheck &check, QWidget *parent = nullptr);
