#pragma once
// The copy TJob::FileOperation stages files through the temporary folder
// with (CopyLocalFile). Tests replace it to produce failures that cannot be
// made on purpose on this platform (a file in use by another program).
#include "platform/localcopy.h"

// Returns the previous function; null restores CopyLocalFile.
using LocalCopyFunction = void (*)(const QString &, const QString &, const LocalCopyOptions &);
LocalCopyFunction SetStagingCopyFunction(LocalCopyFunction function);
LocalCopyFunction StagingCopyFunction();
