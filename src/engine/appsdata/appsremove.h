#pragma once
// The removal of an application-data job's backup at its destination.
class TJob_AppsData;

// Deletes the remote job file, then the job's folder. Refused (false) while
// the job is active; a failed connection is an event. True when both are gone.
bool Remove(TJob_AppsData &job);
