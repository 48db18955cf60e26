#pragma once
// The Google Drive fake of the tests (gdrive_fake.py). Start() also trusts
// its CA in the data folder and points QV_GOOGLE_ACCOUNTS_URL,
// QV_GOOGLE_API_URL and QV_GOOGLE_UPLOAD_URL at it.
#include "servers/cloudfake.h"

namespace GoogleDriveFake {

bool Start(QString *error);
const CloudFake &Fake();
QString ClientId();
QString ClientSecret();
// Clears the items, sessions, faults and request log.
void Reset();
// A refresh token issued through a real authorization-code exchange.
QString IssueRefreshToken();

} // namespace GoogleDriveFake
