#pragma once
#include <QDateTime>
#include <functional>

// One source of time for every time window of the client (throttles, echo windows,
// inactivity, retries), so that tests can replace it instead of sleeping.
namespace Clock {

// Milliseconds of a monotonic clock.
qint64 nowMs();
// The current local date and time.
QDateTime now();

// Milliseconds from the platform's date origin (30 December 1899, local time) to now.
// Used where stored values and peers count from that origin (client numbers, relay tokens).
qint64 msecsSinceDateOrigin();

// Replace the clocks (tests). An empty function restores the real one.
void setMonotonicForTests(std::function<qint64()> f);
void setNowForTests(std::function<QDateTime()> f);

} // namespace Clock
