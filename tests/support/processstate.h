#pragma once
// The process-wide state of the core that tests change, put right in one
// place: a fixture holds one ProcessStateGuard (declared before its other
// members, so that it goes last) instead of resetting each setter by hand
// in SetUp and TearDown.
//
// Made and destroyed alike, it leaves: the system clock (no Clock override),
// the default data folder (no Folders override), default options, the
// ".qvj" job file extension, neither quitting nor a command-line run, no run
// report sender, no pending events. The storage connectors and the staging
// copy routine are put back as they were when it was made.
//
//   class MyTest : public ::testing::Test {
//       ProcessStateGuard m_state;  // first
//       ...
//   };
#include "storage/stagingcopy.h"
#include "storage/storageconnector.h"

#include <map>
#include <memory>

class ProcessStateGuard {
public:
    ProcessStateGuard();
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard &) = delete;
    ProcessStateGuard &operator=(const ProcessStateGuard &) = delete;

    // The clean state described above (the guard's own start and end).
    static void Reset();

private:
    std::map<TDestinationType, std::shared_ptr<StorageConnector>> m_connectors;
    LocalCopyFunction m_stagingCopy = nullptr;
};
