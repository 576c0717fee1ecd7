#pragma once

// The wall clock the account server reads: token and code expiry, deletion deadlines, the ages of
// verified players, the play-time window and the month of a payment limit all come from it. The
// program uses the system clock; tests hand in a settable one so that days pass without sleeping.
// Thread-safe: pool threads read the clock while a test moves it.

#include <atomic>
#include <chrono>

namespace orrin::accountserver {

using TimePoint = std::chrono::system_clock::time_point;

class ServerClock {
 public:
  virtual ~ServerClock() = default;
  [[nodiscard]] virtual TimePoint Now() const = 0;
};

class SystemServerClock final : public ServerClock {
 public:
  [[nodiscard]] TimePoint Now() const override;
};

// Stands still at the time it was last given.
class SettableServerClock final : public ServerClock {
 public:
  explicit SettableServerClock(TimePoint start);
  [[nodiscard]] TimePoint Now() const override;
  void Set(TimePoint now);
  void Advance(std::chrono::system_clock::duration step);

 private:
  std::atomic<std::chrono::system_clock::rep> m_ticks;  // since the epoch
};

// Whole seconds since 1970-01-01 UTC, the unit the database and the client use.
[[nodiscard]] int64_t UnixSeconds(TimePoint time);

}  // namespace orrin::accountserver
