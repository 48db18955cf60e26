#pragma once
// One backup, deletion or recovery at a time per user (root, when the
// program starts the tool through pkexec): a lock file in the temporary
// folder that holds the running operation's process id, which "stop job"
// signals.
#include <string>

class OperationLock {
public:
    OperationLock() = default;
    ~OperationLock();
    OperationLock(const OperationLock &) = delete;
    OperationLock &operator=(const OperationLock &) = delete;

    // False when another operation holds it (or the file cannot be made).
    bool acquire(std::string *error);

    // Asks the running operation to stop. False when none runs.
    static bool StopRunning(std::string *error);

private:
    int m_fd = -1;
};
