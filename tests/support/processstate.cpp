#include "support/processstate.h"

#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "engine/common/runreport.h"
#include "options/options.h"
#include "platform/folders.h"

namespace {
constexpr TDestinationType kDestinationTypes[] = {dtLocalOrExternalDrive, dtNetwork, dtFTP, dtCloud};
}

ProcessStateGuard::ProcessStateGuard()
{
    for (TDestinationType kind : kDestinationTypes)
        m_connectors[kind] = FindStorageConnector(kind);
    m_stagingCopy = StagingCopyFunction();
    Reset();
}

ProcessStateGuard::~ProcessStateGuard()
{
    Reset();
    for (const auto &[kind, connector] : m_connectors)
        RegisterStorageConnector(kind, connector);
    SetStagingCopyFunction(m_stagingCopy);
}

void ProcessStateGuard::Reset()
{
    Clock::SetOverride({});
    Folders::SetDataFolderOverride(QString());
    Options() = TOptions();
    AppState::SetJobFileExtension(QStringLiteral(".qvj"));
    AppState::ApplicationClosing = false;
    AppState::CommandLineRun = false;
    SetRunReportSender({});
    PendingEvents::TakeAll();
}
