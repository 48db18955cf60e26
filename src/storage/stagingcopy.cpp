#include "storage/stagingcopy.h"

#include <atomic>

namespace {
std::atomic<LocalCopyFunction> g_stagingCopy{&CopyLocalFile};
} // namespace

LocalCopyFunction SetStagingCopyFunction(LocalCopyFunction function)
{
    return g_stagingCopy.exchange(function ? function : &CopyLocalFile);
}

LocalCopyFunction StagingCopyFunction()
{
    return g_stagingCopy.load();
}
