#pragma once
// The job kinds this build knows, registered by kind code at the composition
// root (app/compositionroot.h) before anything runs, and read from then on.
// A kind is an engine plus the few rules the scheduler keeps for it; a kind
// registered without an engine (or not registered at all) cannot run in
// this build, and every start, restore or removal of its jobs is refused
// with its text.
#include "jobs/jobtypes.h"

#include <QString>
#include <memory>

class JobKindEngine;
class TJob;

struct JobKindEntry {
    // The kind's engine; null when the kind cannot run in this build.
    std::shared_ptr<JobKindEngine> Engine;
    // Without an engine: the English refusal, e.g. "Drive image jobs cannot
    // run in this build." (translated when it is shown).
    QString UnavailableText;
    // A backup of the kind starts only while no other job is active.
    bool RunsAlone = false;
    // Without an engine: whether a backup of the kind needs administrator
    // rights (an engine answers this itself, per job).
    bool NeedsElevationForBackup = false;
    // A scheduled job of the kind makes an idle windowed program relaunch
    // itself elevated, so that the scheduled start finds the rights.
    bool ScheduledNeedsElevation = false;
};

namespace JobKinds {

// Registers (or replaces) the kind. Call before jobs run.
void Register(TJobKind kind, JobKindEntry entry);

// The kind's entry; an unregistered kind has the empty entry.
JobKindEntry Find(TJobKind kind);
// The engine of `job`'s kind, or null when it cannot run in this build.
std::shared_ptr<JobKindEngine> EngineOf(const TJob &job);

// The refusal of `job`'s kind, translated, e.g. "Drive image jobs
// cannot run in this build."; "This kind of job cannot run in this build."
// for a kind that said nothing.
QString UnavailableText(const TJob &job);

// The rules of `job`'s kind, asked of its engine where it has one.
bool NeedsElevationForBackup(const TJob &job);
bool RunsAlone(const TJob &job);
bool ScheduledNeedsElevation(const TJob &job);
// True when a run of the job can be paused: its engine's answer, else the job's own flag.
bool CanPause(const TJob &job);
// A worker of the job has not ended yet (its engine's answer; a kind
// without an engine never starts one).
bool IsRunInProgress(const TJob &job);

} // namespace JobKinds
