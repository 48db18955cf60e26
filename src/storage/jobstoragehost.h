#pragma once
// The job side of StorageHost: a TJob's run log, translator, progress,
// cancel flag, options and destination settings, as the storage layer sees
// them. Made on the stack by the job's storage members for the length of
// one call.
#include "storage/storagehost.h"

class TJob;

class JobStorageHost : public StorageHost {
public:
    explicit JobStorageHost(TJob &job) : m_job(job) {}

    void Log(const QString &text) override;
    void LogFileEvent(const QString &eventText, const QString &path) override;
    void LogError(const QString &message) override;
    void LogWarning(const QString &message) override;
    void LogRawLine(const QString &line) override;
    QString Translate(const QString &text) const override;
    void ReportProgress(int percent) override;
    const std::atomic<qint32> &CancelFlag() const override;
    void AddToBackupSize(qint64 bytes) override;
    StorageOptions Options() const override;
    const TDestinationSettings &Destination() const override;
    QString JobName() const override;
    std::optional<TFTPAccount> FTPAccount(qint32 id) const override;
    TProxyOptions Proxy() const override;
    bool ReadsWholeJobFolder() const override;

private:
    TJob &m_job;
};
