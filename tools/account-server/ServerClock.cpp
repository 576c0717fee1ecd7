/*
 * Gives the server its current time: the system clock directly, or a settable atomic tick count
 * that tests move, plus conversion to Unix seconds.
 */
#include "ServerClock.h"

namespace orrin::accountserver {

TimePoint SystemServerClock::Now() const { return std::chrono::system_clock::now(); }

// The clock keeps the raw tick count instead of a time_point, so that it fits in std::atomic.
SettableServerClock::SettableServerClock(TimePoint start) : m_ticks(start.time_since_epoch().count()) {}

TimePoint SettableServerClock::Now() const { return TimePoint(std::chrono::system_clock::duration(m_ticks.load())); }

void SettableServerClock::Set(TimePoint now) { m_ticks.store(now.time_since_epoch().count()); }

void SettableServerClock::Advance(std::chrono::system_clock::duration step) { m_ticks.fetch_add(step.count()); }

int64_t UnixSeconds(TimePoint time) {
  // floor rounds toward negative infinity, so half a second before the epoch gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

}  // namespace orrin::accountserver
