#include "engine/common/jobrunsteps.h"

#include "engine/common/jobworker.h"
#include "options/options.h"

#include <algorithm>

void JobRunSteps::SetCancelling()
{
    m_runJob.JobStatus.store(jsCancelling);
    m_runJob.NotifyChanged();
}

bool JobRunSteps::Proceed()
{
    return JobWorker::WaitWhilePaused(m_runJob);
}

int JobRunSteps::Retries() const
{
    return std::max(0, m_runJob.JobOptions.Processing.IfDestinationNotAvailable_Retry_Times);
}
