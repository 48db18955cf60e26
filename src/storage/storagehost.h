#pragma once
// What the storage layer uses of the job it works for, and nothing more:
// the run log, the translator, the progress of the running operation, the
// cancel flag, the slice of the options a destination operation reads and
// the destination settings. Connectors, sessions and the file systems under
// them see a job only through this interface; the job side provides it
// (JobStorageHost over a TJob). No method throws.
#include "jobs/jobtypes.h"
#include "options/options.h"

#include <QString>
#include <atomic>
#include <optional>

// The options a destination operation reads (from the job's option snapshot).
struct StorageOptions {
    // The copy, download and remove lines of the job's own state files are
    // left out of the run log.
    bool dontLogCopyingInternalFiles = false;
    // Copies bypass the page cache.
    bool unbuffered = false;
    // The proxy the connections of a cloud service go through.
    TProxyOptions proxy;
};

class StorageHost {
public:
    virtual ~StorageHost() = default;

    // --- the run log (each line is counted and stamped as the job's log does) ---
    // "<time>: text"; the caller has translated the text.
    virtual void Log(const QString &text) = 0;
    // "<time>: <translated event> <path>"
    virtual void LogFileEvent(const QString &eventText, const QString &path) = 0;
    // "<time>: <translated ERROR:> message", line breaks removed; counts one error.
    virtual void LogError(const QString &message) = 0;
    // "<time>: <translated WARNING:> message", line breaks removed; counts one warning.
    virtual void LogWarning(const QString &message) = 0;
    // A line exactly as given (hints, empty lines).
    virtual void LogRawLine(const QString &line) = 0;
    // The job's translation of a text of the program.
    virtual QString Translate(const QString &text) const = 0;

    // --- the running operation ---
    // Progress 0-100 of the running transfer; the window is told.
    virtual void ReportProgress(int percent) = 0;
    // The job's cancel flag (non-zero: cancel).
    virtual const std::atomic<qint32> &CancelFlag() const = 0;
    // Adds bytes about to be sent to the run's backup size.
    virtual void AddToBackupSize(qint64 bytes) = 0;

    // --- settings ---
    virtual StorageOptions Options() const = 0;
    virtual const TDestinationSettings &Destination() const = 0;
    // The job's name: its folder at the destination is named after it.
    virtual QString JobName() const = 0;
    // The FTP account of that ID in the job's options snapshot (the last one
    // when several share it), or nothing when it has been removed.
    virtual std::optional<TFTPAccount> FTPAccount(qint32 id) const = 0;
    // The proxy of the job's options snapshot.
    virtual TProxyOptions Proxy() const = 0;
    // Whether the run reads the whole of the job's folder (a restore, or a
    // backup into one set), or only the folder's own items (a backup that
    // makes a new subfolder, reading restore points, renaming, removing).
    // A destination that must learn its content first learns that much.
    virtual bool ReadsWholeJobFolder() const { return true; }
};
