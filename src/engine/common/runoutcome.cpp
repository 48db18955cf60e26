#include "engine/common/runoutcome.h"

#include "jobs/job.h"

RunOutcomeTexts ByRunOutcome(const TJob &job, RunOutcomeTexts withErrors, RunOutcomeTexts withWarnings,
                             RunOutcomeTexts clean)
{
    qint32 errors = 0, warnings = 0;
    job.RunLogCounts(errors, warnings);
    return errors >= 1 ? withErrors : warnings >= 1 ? withWarnings : clean;
}
