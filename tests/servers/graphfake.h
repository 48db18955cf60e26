#pragma once
// The Microsoft Graph fake of the tests (graph_fake.py). Start() also
// trusts its CA in the data folder and points QV_MICROSOFT_LOGIN_URL and
// QV_MICROSOFT_GRAPH_URL at it.
#include "servers/cloudfake.h"

namespace GraphFake {

bool Start(QString *error);
const CloudFake &Fake();
QString ClientId();
// Clears the items, sessions, faults and request log.
void Reset();
// A refresh token issued through a real authorization-code exchange with
// PKCE.
QString IssueRefreshToken();

} // namespace GraphFake
