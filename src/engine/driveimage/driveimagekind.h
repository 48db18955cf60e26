#pragma once
// The drive-image kind as this build registers it: the image tool's engine
// is not part of it yet, so its jobs are refused with a clear event. The
// scheduler's rules for the kind hold already: an image backup runs alone
// and needs administrator rights.
#include "engine/common/jobkindregistry.h"

JobKindEntry DriveImageKind();
