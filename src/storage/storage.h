#pragma once
// The storage layer: how a job reaches its destination. Above the jobs
// layer, below the engine.
//
// - storageconnector.h: one connector per destination kind (local folder,
//   network share; FTP and the clouds plug in the same way), registered for
//   its TDestinationType at the composition root (app/compositionroot.h),
//   with the capabilities the engine asks for.
// - storagesession.h: the open destination of a connected job, doing one
//   file operation at a time; folderstorage.h writes the operations once
//   for every destination that is a folder tree (destinationfs.h).
// - storagehost.h: all that connectors and sessions see of a job.
// - The job's members TJob::ConnectToStorage, TJob::FileOperation,
//   TJob::DisconnectFromStorage and TJob::ChangeName are defined here
//   (connectstorage.cpp, fileoperation.cpp, jobrename.cpp): the frame
//   around the kind's connector and session.
//
// Error style of this layer:
// - Inside it, faults are exceptions: a file system or a session throws
//   QvError or one of its kinds (destinationerror.h for "not there" and "a
//   name refused", LocalCopyError and LocalCopyCancelled for the local side
//   of a transfer). Each interface says what it throws.
// - Across its boundary, results are values: ConnectResult
//   (jobs/connectresult.h) for a connection, TOperationResult and
//   TJob::LastFileOperationOutcome for a file operation. Nothing escapes the
//   job's members as an exception, and no caller reads a failure out of a
//   text.
// - The frames write the error lines of the run log: TJob::ConnectToStorage
//   every line of a failed connection (a connector only logs its
//   "Connecting" line), TJob::FileOperation the error of every failed
//   attempt. A session logs through FileOperationContext only what its
//   operation's contract names (a missing local file, a link met in a
//   backup set), and then returns orERROR_LocalAccess without throwing.
// - A retry happens in the frame of FileOperation alone
//   (IfDestinationNotAvailable_Retry_Times, waiting
//   IfDestinationNotAvailable_Wait_Sec); a connection is never retried here.
#include "storage/storageconnector.h"
#include "storage/storagehost.h"
#include "storage/storagesession.h"
