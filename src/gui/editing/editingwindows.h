#pragma once
// The editing windows as the main window reaches them (JobWindows): the job
// kind chooser, each kind's wizard and restore window (found in the registry
// of kind windows) and the log viewer. Windows of other subsystems stay
// unavailable here.
#include "gui/common/jobwindows.h"

#include <memory>

std::unique_ptr<JobWindows> CreateEditingJobWindows();
