#pragma once
// The tool's console: English lines on standard output, flushed at once so
// that the program reading the pipe sees them as they come.
#include <csignal>
#include <string>

namespace Console {
void Line(const std::string &text);
// "ERROR ..." lines: the reader counts each as one error.
void Error(const std::string &text);
} // namespace Console

// Set by SIGTERM and SIGINT ("stop job", Ctrl-C): the running operation
// stops at its next block, removes what it had made and ends.
extern volatile std::sig_atomic_t g_stopRequested;
void InstallStopHandler();
