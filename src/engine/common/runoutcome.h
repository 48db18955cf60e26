#pragma once
// The final texts of a run, chosen by how it went, for every job kind.
#include "jobs/jobtext.h"

#include <QString>

class TJob;

// The final texts of a run: the event pattern and the history line.
struct RunOutcomeTexts {
    QString pattern;
    QString history;
};
// The texts for how `job`'s run went by its log counts: with errors, with
// warnings, or clean.
RunOutcomeTexts ByRunOutcome(const TJob &job, RunOutcomeTexts withErrors, RunOutcomeTexts withWarnings,
                             RunOutcomeTexts clean);
