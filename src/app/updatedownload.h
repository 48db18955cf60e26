#pragma once
// The download of a new version's installer. The file is written beside its
// final name as "NAME.part", its SHA-256 computed on the way and compared to
// the version file's; only a complete file with that digest is renamed to
// its final name. On every failure (a refused or cut connection, Abort, a
// digest that differs, a full disk) nothing is left behind, so nothing
// unchecked can ever be started.
#include "app/updatecheck.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

struct InstallerDownloadResult {
    bool Ok = false;
    QString Path;  // the checked installer when Ok
    QString Error; // translated, for the "Failed to download update." dialog
};

// Downloads `version`'s installer from the update site into `folder`.
// `progress` gets received x 100 / length after each block when the reply
// announces its length (a chunked reply announces none); it runs on the
// calling thread. `abort` stops the transfer at the next block.
InstallerDownloadResult DownloadInstaller(const VersionFile &version, const QString &folder,
                                          const UpdateHttpSettings &settings, const std::atomic<bool> &abort,
                                          const std::function<void(int percent)> &progress = {});

// Readies a checked installer for the desktop's default handler: an AppImage
// is a program and gets its owner's execute permission. False with `error`
// when that fails.
bool PrepareInstallerToOpen(const QString &path, QString *error);

// DownloadInstaller on a thread of its own, reported by signals on the
// thread that owns this object. Destroying it aborts the transfer and waits
// for the thread.
class InstallerDownload : public QObject {
    Q_OBJECT
public:
    explicit InstallerDownload(QObject *parent = nullptr);
    ~InstallerDownload() override;

    void Start(const VersionFile &version, const QString &folder, const UpdateHttpSettings &settings);
    void Abort() { m_abort = true; }
    bool Running() const { return m_thread != nullptr; }

Q_SIGNALS:
    void Progress(int percent);
    void Finished(const InstallerDownloadResult &result);

private:
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_lastPercent{-1};
    class QThread *m_thread = nullptr;
};
