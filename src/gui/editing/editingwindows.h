#pragma once
// The editing windows as the main window reaches them (JobWindows): the job
// kind chooser, each kind's wizard and restore window (found in the registry
// of kind windows), the log viewer and the FTP client tool. Windows of other
// subsystems stay unavailable here.
#include "gui/common/jobwindows.h"

#include <memory>

std::unique_ptr<JobWindows> CreateEditingJobWindows();
