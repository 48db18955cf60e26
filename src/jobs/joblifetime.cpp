#include "jobs/job.h"

TJob::TJob(const QString &JobName, QObject *parent) : QObject(parent), stJobName(JobName) {}

TJob::~TJob() = default;
