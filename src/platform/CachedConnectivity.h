#pragma once
// A connectivity test that asks another one at most once per kConnectivityCacheTime and gives its
// last answer in between. The statistics sender asks before every report; asking the system (its
// interface list over netlink, its routing tables) for each of a thousand reports a second costs
// more than sending them, while a connection that comes or goes is noticed within a second.
//
// The time comes from the clock given at construction, the active clock (Clock.h) unless told
// otherwise. An owner whose threads outlive a test's clock (the statistics sender lives as long as
// the process) gives the real clock. Threading: IsConnected may be called from any thread; the
// cached answer is guarded by a mutex, which is not held while the source is asked.

#include <chrono>
#include <memory>

#include "platform/Clock.h"
#include "platform/IConnectivity.h"
#include "platform/Mutex.h"

namespace orrin::platform {

inline constexpr Millis kConnectivityCacheTime{1000};

class CachedConnectivity final : public IConnectivity {
 public:
  explicit CachedConnectivity(std::shared_ptr<const IConnectivity> source, Clock& clock = ActiveClock());

  [[nodiscard]] bool IsConnected() const override;

 private:
  const std::shared_ptr<const IConnectivity> source_;
  Clock& clock_;
  mutable Mutex mutex_;
  mutable bool asked_ ORRIN_GUARDED_BY(mutex_) = false;  // an answer is cached
  mutable bool connected_ ORRIN_GUARDED_BY(mutex_) = false;
  mutable Millis askedAt_ ORRIN_GUARDED_BY(mutex_){0};  // when the cached answer was given
};

}  // namespace orrin::platform
