#include "app/updatedownload.h"

#include "options/options.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

InstallerDownloadResult DownloadInstaller(const VersionFile &version, const QString &folder,
                                          const UpdateHttpSettings &settings, const std::atomic<bool> &abort,
                                          const std::function<void(int percent)> &progress)
{
    InstallerDownloadResult result;
    const QString target = QDir(folder).filePath(version.InstallerFileName);
    const QString part = target + QStringLiteral(".part");
    QDir().mkpath(folder); // the temporary folder may have gone since the start
    QFile::remove(target);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(part), file.errorString());
        return result;
    }
    UpdateHttpRequest request;
    request.Url = UpdateSiteUrl() + QStringLiteral("/download/") + version.InstallerFileName;
    request.Settings = settings;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const UpdateHttpResult got = UpdateHttpGet(request, file, &hash, [&](qint64 received, qint64 total) {
        if (abort)
            return false;
        if (total > 0 && progress)
            progress(int(qBound(qint64(0), received * 100 / total, qint64(100))));
        return true;
    });
    const bool flushed = file.flush();
    file.close();
    if (!got.Ok || !flushed) {
        QFile::remove(part);
        result.Error = abort ? Translate(QStringLiteral("Download is cancelled. Please download manually."))
                             : !got.Ok ? got.Error
                                       : file.errorString();
        return result;
    }
    if (hash.result() != version.InstallerSha256) {
        QFile::remove(part);
        result.Error = Translate(QStringLiteral("The downloaded file does not match its published SHA-256 checksum."));
        return result;
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        result.Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), file.errorString());
        return result;
    }
    if (!QFileInfo::exists(target)) {
        result.Error = Translate(QStringLiteral("Cannot find downloaded file."));
        return result;
    }
    result.Ok = true;
    result.Path = target;
    return result;
}

bool PrepareInstallerToOpen(const QString &path, QString *error)
{
    if (!path.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

InstallerDownload::InstallerDownload(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<InstallerDownloadResult>();
}

InstallerDownload::~InstallerDownload()
{
    if (m_thread) {
        m_abort = true;
        m_thread->wait();
        delete m_thread;
    }
}

void InstallerDownload::Start(const VersionFile &version, const QString &folder, const UpdateHttpSettings &settings)
{
    if (m_thread)
        return;
    m_abort = false;
    m_lastPercent = -1;
    m_thread = QThread::create([this, version, folder, settings] {
        const InstallerDownloadResult result = DownloadInstaller(version, folder, settings, m_abort, [this](int percent) {
            // One signal per new percentage, not per block.
            if (m_lastPercent.exchange(percent) != percent)
                Q_EMIT Progress(percent);
        });
        QMetaObject::invokeMethod(this, [this, result] {
            if (m_thread) {
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
            }
            Q_EMIT Finished(result);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
}
