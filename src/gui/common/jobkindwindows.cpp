#include "gui/common/jobkindwindows.h"

#include <map>

namespace {
// Written at start-up on the main thread, read by windows on it.
std::map<TJobKind, JobKindWindows> &Entries()
{
    static std::map<TJobKind, JobKindWindows> entries;
    return entries;
}
} // namespace

namespace JobKindWindowsRegistry {

void Register(TJobKind kind, JobKindWindows windows)
{
    Entries()[kind] = std::move(windows);
}

JobKindWindows Find(TJobKind kind)
{
    const auto it = Entries().find(kind);
    return it == Entries().end() ? JobKindWindows() : it->second;
}

} // namespace JobKindWindowsRegistry
