#pragma once
// The image tool's console output as the run reads it: bytes in pieces of
// at most 2400 bytes become whole lines (a line the pipe delivers in two
// reads is put together again before anyone looks at it, so that a split
// "ERROR" or progress figure is never missed), and each line is handled as
// the run log, the error count and the progress need.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TJob;

class ToolOutputSplitter {
public:
    // The lines that `chunk` completes, without their CR LF or LF.
    QStringList Feed(const QByteArray &chunk);
    // The last line when the output did not end with a line break.
    QStringList Flush();

private:
    QByteArray m_pending;
};

// The tool's texts that the run recognises (those of its English console).
namespace ToolText {
extern const QString AccessDenied;    // "Access denied. You must be a member"
extern const QString CopiedMarker;    // ", copied ("
extern const QString NoSpace;         // "There is not enough free space on the backup storage location"
extern const QString AnotherRunning;  // "Another backup or recovery operation is in progress"
extern const QString AdminRequired;   // "For system backup you must run the application as admin."
} // namespace ToolText

// Applies the tool's lines to a job's run: errors counted and logged, the
// progress and current path updated, other lines logged as they stand.
class ToolLineHandler {
public:
    explicit ToolLineHandler(TJob &job) : m_job(job) {}
    void Handle(const QString &line);
    // The tool said it may not read what it must.
    bool AccessDenied() const { return m_accessDenied; }
    // Errors this handler counted.
    int Errors() const { return m_errors; }

private:
    TJob &m_job;
    bool m_accessDenied = false;
    int m_errors = 0;
};
