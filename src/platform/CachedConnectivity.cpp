#include "platform/CachedConnectivity.h"

#include <utility>

namespace orrin::platform {

CachedConnectivity::CachedConnectivity(std::shared_ptr<const IConnectivity> source, Clock& clock)
    : source_(std::move(source)), clock_(clock) {}

bool CachedConnectivity::IsConnected() const {
  const Millis now = clock_.Now();
  {
    MutexLock guard(mutex_);
    if (asked_ && now - askedAt_ < kConnectivityCacheTime) {
      return connected_;
    }
  }
  // Two threads may both ask when the answer has just expired; that costs one check more, never
  // a wrong answer.
  const bool connected = source_ != nullptr && source_->IsConnected();
  MutexLock guard(mutex_);
  asked_ = true;
  connected_ = connected;
  askedAt_ = now;
  return connected;
}

}  // namespace orrin::platform
