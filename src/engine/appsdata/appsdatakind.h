#pragma once
// The application-data kind as this build registers it: its engine is not
// part of it yet, so its jobs are refused with a clear event.
#include "engine/common/jobkindregistry.h"

JobKindEntry AppsDataKind();
