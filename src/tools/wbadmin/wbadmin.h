#pragma once
// The image tool's commands. Exit codes: 0 done, 1 done with errors (files
// that could not be read or written), 2 failed, 3 stopped, 4 another
// operation runs, 5 access denied, 64 a wrong command line.
#include <string>
#include <vector>

int RunWbadmin(const std::vector<std::string> &args);
