#include "storage/storagesession.h"

#include "base/appstate.h"
#include "base/paths.h"

void FileOperationContext::LogEvent(const QString &eventText, const QString &path)
{
    m_host.LogFileEvent(eventText, path);
}

bool FileOperationContext::IsInternalFile(const QString &path)
{
    const QString ext = PathExtension(path);
    return !ext.isEmpty()
           && (ext == AppState::JobFileExtension() || ext == AppState::StateFileExtension());
}

void FileOperationContext::LogFileLine(const QString &eventText, const QString &path)
{
    if (m_options.dontLogCopyingInternalFiles && IsInternalFile(path))
        return;
    LogEvent(eventText, path);
}

void FileOperationContext::LogUploadLine(const QString &eventText, const QString &localPath)
{
    if (!m_uploadLineLogged)
        LogFileLine(eventText, localPath);
}

void FileOperationContext::LogMissingLocalFile(const QString &path, bool withPath)
{
    if (!m_logError)
        return;
    QString text = m_host.Translate(QStringLiteral("The file does not exist."));
    if (withPath)
        text += QLatin1Char(' ') + path;
    m_host.LogError(text);
}

void FileOperationContext::LogChangedWhileCopied(const QString &path)
{
    if (m_logError)
        m_host.LogWarning(m_host.Translate(QStringLiteral("The file was changed while it was copied:"))
                              + QLatin1Char(' ') + path);
}

void FileOperationContext::Progress(int percent)
{
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_host.ReportProgress(percent);
}

const std::atomic<qint32> &FileOperationContext::CancelFlag() const
{
    return m_host.CancelFlag();
}

void FileOperationContext::AddToBackupSize(qint64 bytes)
{
    if (m_sizeCounted)
        return;
    m_sizeCounted = true;
    m_host.AddToBackupSize(bytes);
}

bool FileOperationContext::Unbuffered() const
{
    return m_options.unbuffered;
}
