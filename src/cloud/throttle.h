#pragma once
// The throttling rule every cloud client passes through: a reply 429 (too
// many requests) or 503 (unavailable) that says how long to wait becomes a
// CloudThrottleError with that wait, capped at ten minutes.
#include <QByteArray>
#include <QDateTime>
#include <optional>

// The wait in seconds that a reply asks for, or nothing when it is not a
// throttling reply. The wait comes from the Retry-After header (seconds, or
// an HTTP date relative to `now`); a 429 without the header may carry it in
// its JSON body ("retry_after", as Dropbox sends it). A 429 that names no
// wait at all still throttles, for one second; a 503 without a wait is an
// ordinary failure.
std::optional<int> ThrottleWaitSeconds(int status, const QByteArray &retryAfterHeader, const QByteArray &body,
                                       const QDateTime &now = QDateTime::currentDateTimeUtc());
