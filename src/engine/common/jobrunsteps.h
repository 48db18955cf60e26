#pragma once
// What the steps of every run (a backup, a restore, of any job kind) ask of
// the job they work on: its texts in the job's language, whether the user
// is cancelling, the hold while the job is paused, and the retry count of
// the options snapshot the run took at its start.
#include "jobs/job.h"

#include <QDateTime>
#include <QString>

class JobRunSteps {
protected:
    explicit JobRunSteps(TJob &job) : m_runJob(job) {}

    // `text` in the job's language.
    QString T(const QString &text) const { return m_runJob.JobTranslate(text); }
    bool Cancelling() const { return m_runJob.JobStatus.load() == jsCancelling; }
    // The run gives up: the job is cancelling from now on, and the window shows it.
    void SetCancelling();
    // Holds the worker while the job is paused; false when it is being cancelled.
    bool Proceed();
    // How often an operation on an unreachable destination is tried again.
    int Retries() const;

    // The final line of a backup that copies files (cancelled, or finished
    // with errors, warnings or neither, the files copied and their size),
    // also given to the Events list and the history.
    QString FilesBackupSummary();
    // The end of a backup of any kind, started at `stamp`: `finalLine` (when
    // not empty) closes the log, the temporary files go, the destination is
    // disconnected, the log and the local job file are saved, the report
    // goes out when the options ask for it, and the job is idle again.
    void FinishBackup(const QString &finalLine, const QDateTime &stamp);
    // A backup whose destination could not be connected: nothing there was
    // touched; the run is recorded as cancelled with the reason.
    void EndBackupNotConnected(const QString &connectError, const QDateTime &stamp);

private:
    TJob &m_runJob;
};
