#pragma once
// The application-data kind as this build registers it: its engine
// (engine/appsdata/appsdataengine.h), and no elevation for its runs.
#include "engine/common/jobkindregistry.h"

JobKindEntry AppsDataKind();
