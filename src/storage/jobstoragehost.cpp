#include "storage/jobstoragehost.h"

#include "jobs/job.h"

void JobStorageHost::Log(const QString &text)
{
    m_job.AddToLog(text);
}

void JobStorageHost::LogFileEvent(const QString &eventText, const QString &path)
{
    m_job.AddFileEventToLog(eventText, path);
}

void JobStorageHost::LogError(const QString &message)
{
    m_job.AddErrorToLog(message);
}

void JobStorageHost::LogWarning(const QString &message)
{
    m_job.AddWarningToLog(message);
}

void JobStorageHost::LogRawLine(const QString &line)
{
    m_job.AddRawLineToLog(line);
}

QString JobStorageHost::Translate(const QString &text) const
{
    return m_job.JobTranslate(text);
}

void JobStorageHost::ReportProgress(int percent)
{
    m_job.CurrentFileOperationProgress.store(percent);
    m_job.NotifyChanged();
}

const std::atomic<qint32> &JobStorageHost::CancelFlag() const
{
    return m_job.CancelCurrentFileOperation;
}

void JobStorageHost::AddToBackupSize(qint64 bytes)
{
    m_job.CurrentBackupSize.fetch_add(bytes);
}

StorageOptions JobStorageHost::Options() const
{
    StorageOptions o;
    o.dontLogCopyingInternalFiles = m_job.JobOptions.Logging.DontLogCopyingInternalFiles;
    o.unbuffered = m_job.JobOptions.Processing.DontUseBufferingForCopyOperations;
    o.proxy = m_job.JobOptions.Proxy;
    return o;
}

const TDestinationSettings &JobStorageHost::Destination() const
{
    return m_job.DestinationSettings;
}

QString JobStorageHost::JobName() const
{
    return m_job.stJobName;
}

std::optional<TFTPAccount> JobStorageHost::FTPAccount(qint32 id) const
{
    const int index = FindFTPAccountIndex(m_job.JobOptions, id);
    if (index < 0)
        return std::nullopt;
    return m_job.JobOptions.FTPAccounts.at(index);
}

TProxyOptions JobStorageHost::Proxy() const
{
    return m_job.JobOptions.Proxy;
}

bool JobStorageHost::ReadsWholeJobFolder() const
{
    switch (m_job.JobOperation.load()) {
    case joBackup:
        return !m_job.NewSubfolderIsCreatedForEachBackup;
    case joRestore:
        return true;
    case joReadRestorePoints:
    case joRename:
    case joRemove:
        return false;
    }
    return true;
}
