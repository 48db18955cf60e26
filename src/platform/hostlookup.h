#pragma once
// Whether a host name resolves, asked of the system's resolver.
#include <QString>

// The resolver's message when `host` does not resolve to an address; empty
// when it does.
QString HostLookupFailure(const QString &host);
