#include "tools/wbadmin/console.h"

#include <cstdio>

volatile std::sig_atomic_t g_stopRequested = 0;

namespace {
extern "C" void onStopSignal(int)
{
    g_stopRequested = 1;
}
} // namespace

void InstallStopHandler()
{
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A reader that went away must not kill the run before it cleans up.
    signal(SIGPIPE, SIG_IGN);
}

namespace Console {
void Line(const std::string &text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Error(const std::string &text)
{
    Line("ERROR " + text);
}
} // namespace Console
