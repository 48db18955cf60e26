#pragma once
// One backup run of an application-data job: Backup prepares it on the
// calling thread and starts the worker; BackupInThread is the run itself.
//
// At the destination the job's folder K holds one folder per application,
// and in it one folder per folder entry (named by the entry's index) with
// a mirror of the entry's files and its three state lists ("_rf.qvl" the
// files, "_rft.qvl" their times, "_rd.qvl" the folders), and one ".rgh"
// file per settings key (named by the key's index). The remote job file
// beside K carries the catalogue entries of the chosen applications.
#include <functional>

class TJob_AppsData;

bool Backup(TJob_AppsData &job, std::function<void()> finished = {});
void BackupInThread(TJob_AppsData &job);
