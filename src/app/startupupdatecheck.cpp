#include "app/startupupdatecheck.h"

StartupUpdateCheck::~StartupUpdateCheck()
{
    // Bounded by the check's deadline.
    if (m_thread.joinable())
        m_thread.join();
}

bool StartupUpdateCheck::ShouldRun(const CommandLine &commandLine)
{
    if (commandLine.IsCommandLineRun() || commandLine.Hide)
        return false;
    return CheckForUpdatesAtStartup();
}

bool StartupUpdateCheck::StartIfWanted(const CommandLine &commandLine, int runningVersion, const TOptions &options,
                                       UpdateHttpSettings settings)
{
    if (!ShouldRun(commandLine))
        return false;
    QString error;
    if (!UpdateSettingsFromOptions(options, &settings, &error))
        return false;
    Start(runningVersion, settings);
    return true;
}

void StartupUpdateCheck::Start(int runningVersion, const UpdateHttpSettings &settings)
{
    if (m_thread.joinable())
        return;
    m_settings = settings;
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(settings.ConnectTimeoutMs + settings.ReadTimeoutMs);
    std::promise<Outcome> promise;
    m_outcome = promise.get_future();
    m_thread = std::thread([runningVersion, settings, deadline, promise = std::move(promise)]() mutable {
        Outcome outcome;
        outcome.Info = NewAppVersionExists(runningVersion, settings, deadline, &outcome.Error);
        promise.set_value(std::move(outcome));
    });
}

std::optional<NewVersionInfo> StartupUpdateCheck::Result(QString *error)
{
    if (!m_thread.joinable())
        return std::nullopt;
    Outcome outcome = m_outcome.get();
    m_thread.join();
    if (error)
        *error = outcome.Error;
    return outcome.Info;
}
