#pragma once
// "quorvane-cli cloud ...": the cloud services' credentials, sign-in,
// sign-out and a folder listing. None of them needs a job.
#include <QString>
#include <QStringList>

int RunCloudCommand(const QStringList &args);
// The part of --help about these words.
QString CloudHelpText();
