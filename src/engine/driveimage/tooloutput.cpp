#include "engine/driveimage/tooloutput.h"

#include "jobs/job.h"

namespace ToolText {
const QString AccessDenied = QStringLiteral("Access denied. You must be a member");
const QString CopiedMarker = QStringLiteral(", copied (");
const QString NoSpace = QStringLiteral("There is not enough free space on the backup storage location");
const QString AnotherRunning = QStringLiteral("Another backup or recovery operation is in progress");
const QString AdminRequired = QStringLiteral("For system backup you must run the application as admin.");
} // namespace ToolText

QStringList ToolOutputSplitter::Feed(const QByteArray &chunk)
{
    m_pending += chunk;
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = m_pending.indexOf('\n', start);
        if (nl < 0)
            break;
        qsizetype end = nl;
        if (end > start && m_pending.at(end - 1) == '\r')
            --end;
        // Decoded only as whole lines: a character split between two reads
        // stays whole.
        lines << QString::fromUtf8(m_pending.constData() + start, end - start);
        start = nl + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

QStringList ToolOutputSplitter::Flush()
{
    QStringList lines;
    QByteArray rest = m_pending;
    m_pending.clear();
    if (rest.endsWith('\r'))
        rest.chop(1);
    if (!rest.isEmpty())
        lines << QString::fromUtf8(rest);
    return lines;
}

void ToolLineHandler::Handle(const QString &line)
{
    const auto T = [this](const QString &text) { return m_job.JobTranslate(text); };
    // After the access-denied text the tool has nothing more to say that
    // counts.
    if (m_accessDenied)
        return;
    if (line.contains(ToolText::AccessDenied)) {
        m_accessDenied = true;
        ++m_errors;
        m_job.AddErrorToLog(T(ToolText::AdminRequired));
        return;
    }
    if (line.contains(QLatin1String("ERROR"))) {
        ++m_errors;
        QString text = line;
        text.replace(QLatin1String("ERROR"), T(QStringLiteral("ERROR:")));
        m_job.AddCountedErrorLine(text);
        return;
    }
    if (line.contains(ToolText::NoSpace) || line.contains(ToolText::AnotherRunning)) {
        ++m_errors;
        m_job.AddCountedErrorLine(T(QStringLiteral("ERROR:")) + line);
        return;
    }
    if (line.contains(QLatin1String("Copyright")) || line.contains(QLatin1String("Backup command-line tool")))
        return;
    const qsizetype marker = line.indexOf(ToolText::CopiedMarker);
    if (marker >= 0) {
        const qsizetype from = marker + ToolText::CopiedMarker.size();
        const qsizetype percent = line.indexOf(QLatin1Char('%'), from);
        if (percent >= 0) {
            bool ok = false;
            const int value = line.mid(from, percent - from).trimmed().toInt(&ok);
            if (ok)
                m_job.CurrentFileOperationProgress.store(value);
        }
        m_job.SetCurrentFileOperationPath(line.left(marker));
        m_job.NotifyChanged();
        return;
    }
    if (!line.isEmpty())
        m_job.AddRawLineToLog(line);
}
