#pragma once
// How a job's connection to its destination ended (TJob::ConnectToStorage):
// a value, so that no caller reads a failure out of a text. The texts in it
// are the ones the connection wrote to the run log; the callers show and
// keep them as they are.
#include <QString>

struct ConnectResult {
    enum class Failure {
        None,
        InvalidJobName,   // the job's name cannot name its folder at the destination
        KindNotAvailable, // no connector is registered for the destination kind
        DirectoryMissing, // the destination folder is not there
        ConnectionFailed, // the destination could not be reached or refused the connection
    };

    Failure failure = Failure::None;
    // On success: the job's folder at the destination (the folder that holds
    // its backup set, beside which its remote job file lies).
    QString jobFolderPath;
    // On failure: the reason as the callers show it (the logged error
    // message, or a shorter text that points to the log), without the error
    // prefix and without surrounding spaces.
    QString reason;
    // On failure: the translated error prefix and the reason, as an event
    // line shows it ("ERROR: ...").
    QString errorLine;

    bool ok() const { return failure == Failure::None; }
};
