#pragma once
// Steady time for waits, the system calendar for dates.

#include "platform/Clock.h"

namespace orrin::platform {

class RealClock final : public Clock {
 public:
  [[nodiscard]] Millis Now() const override;
  [[nodiscard]] WallTime WallNow() const override;
  bool WaitUntil(Mutex& mutex, CondVar& cv, Millis deadline, const std::function<bool()>& ready)
      ORRIN_REQUIRES(mutex) override;

  static RealClock& Instance();
};

}  // namespace orrin::platform
