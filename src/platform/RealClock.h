#pragma once
// Steady time for waits, the system calendar for dates.

#include "platform/Clock.h"

namespace orrin::platform {

class RealClock final : public Clock {
 public:
  [[nodiscard]] Millis Now() const override;
  [[nodiscard]] WallTime WallNow() const override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis deadline,
                 const std::function<bool()>& ready) override;

  static RealClock& Instance();
};

}  // namespace orrin::platform
