#include "gui/tools/newversion.h"

#include "base/appstate.h"
#include "base/events.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "options/options.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
TfrmNewVersion::Opener &opener()
{
    static TfrmNewVersion::Opener f;
    return f;
}

bool Open(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}
} // namespace

void TfrmNewVersion::SetOpenerForTests(Opener f)
{
    opener() = std::move(f);
}

TfrmNewVersion::TfrmNewVersion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmNewVersion"));
    m_imNewVersion = new QLabel(this);
    m_imNewVersion->setObjectName(QStringLiteral("imNewVersion"));
    m_imNewVersion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    m_imNewVersion->setAlignment(Qt::AlignTop);
    m_lbMessage = new QLabel(this);
    m_lbMessage->setObjectName(QStringLiteral("lbMessage"));
    // The news come from the network: shown as the text they are, never as
    // markup with links or images.
    m_lbMessage->setTextFormat(Qt::PlainText);
    m_lbMessage->setWordWrap(true);
    m_lbMessage->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_lbMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_lbMessage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_pbDownload = new QProgressBar(this);
    m_pbDownload->setObjectName(QStringLiteral("pbDownload"));
    m_pbDownload->setRange(0, 100);
    m_pbDownload->setVisible(false);
    m_btUpdateNow = new QPushButton(this);
    m_btUpdateNow->setObjectName(QStringLiteral("btUpdateNow"));
    m_btUpdateNow->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(m_btUpdateNow, &QPushButton::clicked, this, &TfrmNewVersion::updateNow);
    connect(m_btCancel, &QPushButton::clicked, this, &TfrmNewVersion::cancelClicked);
    connect(&m_download, &InstallerDownload::Progress, m_pbDownload, &QProgressBar::setValue);
    connect(&m_download, &InstallerDownload::Finished, this, &TfrmNewVersion::downloadFinished);

    auto *top = new QHBoxLayout;
    top->addWidget(m_imNewVersion);
    top->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pbDownload, 1);
    buttons->addStretch(0);
    buttons->addWidget(m_btUpdateNow);
    buttons->addWidget(m_btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(520, 360);
}

TfrmNewVersion::~TfrmNewVersion() = default;

void TfrmNewVersion::SetNewVersion(const NewVersionInfo &info, const UpdateHttpSettings &settings)
{
    m_info = info;
    m_settings = settings;
    strSoftwareInstallerFileName = info.Version.InstallerFileName;
    MustUpdate = info.MustUpdate;
    AbortButtonIsClicked = false;
    m_closing = false;
    m_pbDownload->setVisible(false);
    m_pbDownload->setValue(0);
    m_btUpdateNow->setEnabled(true);
}

void TfrmNewVersion::showEvent(QShowEvent *event)
{
    setWindowTitle(QLatin1Char(' ') + QLatin1String(AppState::ApplicationTitle));
    m_lbMessage->setText(NewVersionMessage(m_info));
    m_btUpdateNow->setText(Translate(QStringLiteral("Update Now")));
    m_btCancel->setText(Translate(m_download.Running() ? QStringLiteral("Abort") : QStringLiteral("Cancel")));
    setResult(1);
    QDialog::showEvent(event);
}

void TfrmNewVersion::updateNow()
{
    if (m_download.Running())
        return;
    // From here on the program does not go on starting, whatever happens:
    // the installer is to replace it, or the user was sent to the download
    // page.
    MustUpdate = true;
    AbortButtonIsClicked = false;
    m_btCancel->setText(Translate(QStringLiteral("Abort")));
    m_btUpdateNow->setEnabled(false);
    m_pbDownload->setValue(0);
    m_pbDownload->setVisible(true);
    QString folder = Options().General.PathForTempFiles;
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_download.Start(m_info.Version, folder, m_settings);
}

void TfrmNewVersion::cancelClicked()
{
    if (m_download.Running()) {
        AbortButtonIsClicked = true;
        m_download.Abort();
        return;
    }
    close();
}

void TfrmNewVersion::downloadFinished(const InstallerDownloadResult &result)
{
    QString error = result.Error;
    if (result.Ok) {
        QString prepareError;
        if (!PrepareInstallerToOpen(result.Path, &prepareError))
            error = prepareError;
        else if (!Open(QUrl::fromLocalFile(result.Path)))
            error = Translate(QStringLiteral("Unable to open the downloaded installer:")) + QLatin1Char(' ')
                    + QDir::toNativeSeparators(result.Path);
    }
    if (!error.isEmpty()) {
        ShowMessageDialog(Translate(QStringLiteral("Failed to download update.")) + QStringLiteral("\n\n") + error,
                          mtError, mbOK, 0, this);
        const QUrl page(UpdateDownloadPageUrl());
        if (!Open(page)) {
            AddEvent(Translate(QStringLiteral("Unable to open the web page:")) + QLatin1Char(' ') + page.toString());
        }
    }
    m_btCancel->setText(Translate(QStringLiteral("Cancel")));
    close();
}

void TfrmNewVersion::done(int result)
{
    if (m_download.Running()) {
        // Closing the window is Abort while a download runs.
        AbortButtonIsClicked = true;
        m_download.Abort();
        return;
    }
    QDialog::done(MustUpdate ? 0 : (result == 0 ? 1 : result));
}

bool AskForUpdateAtStart(StartupUpdateCheck &check, QWidget *parent)
{
    QString error;
    const std::optional<NewVersionInfo> info = check.Result(&error);
    if (!info)
        return true;
    TfrmNewVersion window(parent);
    window.SetNewVersion(*info, check.Settings());
    return ExecModal(window) != 0;
}
