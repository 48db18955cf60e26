#pragma once
// The update check of the windowed program's start. It begins on a thread
// of its own as soon as the options are known, so that it overlaps the rest
// of the start, and the start waits for its answer only before the main
// window appears. The whole check (both requests) ends by its deadline, the
// connect time-out plus the read time-out after it began: a computer without
// internet starts at most that much later, and usually not at all later.
#include "app/commandline.h"
#include "app/updatecheck.h"

#include <future>
#include <thread>

class StartupUpdateCheck {
public:
    StartupUpdateCheck() = default;
    ~StartupUpdateCheck();
    StartupUpdateCheck(const StartupUpdateCheck &) = delete;
    StartupUpdateCheck &operator=(const StartupUpdateCheck &) = delete;

    // Whether this start checks: the switch is on and the command line has
    // no word (an instance for one job, or one started hidden at log-on,
    // never waits on the network). quorvane-cli never checks.
    static bool ShouldRun(const CommandLine &commandLine);

    // ShouldRun, then Start with the options' proxy on top of `settings`
    // (the time-outs). False when this start does not check (a proxy port
    // that is not a number skips the check too: no request leaves the
    // computer by a way the user did not set).
    bool StartIfWanted(const CommandLine &commandLine, int runningVersion, const TOptions &options,
                       UpdateHttpSettings settings = {});
    // Starts the check of `runningVersion` with `settings`.
    void Start(int runningVersion, const UpdateHttpSettings &settings);
    bool Started() const { return m_thread.joinable(); }
    // The settings the check started with; the download uses them too.
    const UpdateHttpSettings &Settings() const { return m_settings; }
    // Waits for the check's answer (at most until its deadline): what the
    // new-version window shows, or nullopt (current, failed, not started).
    // The reason of a failure goes to `error`.
    std::optional<NewVersionInfo> Result(QString *error = nullptr);

private:
    struct Outcome {
        std::optional<NewVersionInfo> Info;
        QString Error;
    };
    UpdateHttpSettings m_settings;
    std::thread m_thread;
    std::future<Outcome> m_outcome;
};
