/*
 * Keeps the misbehaviour tests ask for and hands it out as requests arrive. There is one
 * pending-fault slot that TakeNext empties whole, per-path bodies that TakeNextFor prefers over
 * that slot, per-path redirect scripts counted down by TakeRedirectFor, and one armed redirected
 * request that TakeRedirect returns once for its second leg. Each method holds m_mutex for its
 * whole body, except TakeNextFor, which drops it before calling TakeNext because TakeNext locks
 * the same mutex again.
 */
#include "FaultInjector.h"

#include <algorithm>

#include <utility>

namespace orrin::accountserver {

void FaultInjector::InjectErrno(int errnoValue) {
  std::lock_guard lock(m_mutex);
  m_next.errnoValue = errnoValue;
}

void FaultInjector::InjectBody(std::string body, FieldList headers) {
  std::lock_guard lock(m_mutex);
  m_next.body = std::move(body);
  m_next.headers = std::move(headers);
}

void FaultInjector::InjectFault(Fault fault, std::chrono::milliseconds delay, int times) {
  std::lock_guard lock(m_mutex);
  m_next.fault = fault;
  m_next.delay = delay;
  // times of 0 or 1 both mean this answer only; times 3 leaves 2 repeats that TakeNext re-arms one
  // by one.
  m_faultRepeats = std::max(times, 1) - 1;
}

void FaultInjector::InjectBodyFor(const std::string& path, std::string body) {
  std::lock_guard lock(m_mutex);
  m_bodiesByPath[path] = std::move(body);
}

// A path body wins over the general slot and leaves that slot pending for a later request; only
// the body is taken, with no headers, fault or errno.
PendingFault FaultInjector::TakeNextFor(const std::string& path) {
  {
    std::lock_guard lock(m_mutex);
    if (auto it = m_bodiesByPath.find(path); it != m_bodiesByPath.end()) {
      PendingFault pending;
      pending.body = std::move(it->second);
      m_bodiesByPath.erase(it);
      return pending;
    }
  }
  // Called outside the scope above, since std::mutex is not recursive and TakeNext locks it
  // itself.
  return TakeNext();
}

PendingFault FaultInjector::TakeNext() {
  std::lock_guard lock(m_mutex);
  PendingFault taken = std::exchange(m_next, PendingFault{});
  // A repeat carries over only the fault and its delay; an injected errno, body or headers are
  // used once.
  if (m_faultRepeats > 0 && taken.fault != Fault::None) {
    --m_faultRepeats;
    m_next.fault = taken.fault;
    m_next.delay = taken.delay;
  }
  return taken;
}

void FaultInjector::InjectRedirectFor(const std::string& path, ScriptedRedirect redirect, int times) {
  std::lock_guard lock(m_mutex);
  // A count of zero or less removes any script for the path instead of storing one that would
  // never run.
  if (times <= 0) {
    m_redirectsByPath.erase(path);
    return;
  }
  m_redirectsByPath[path] = RedirectScript{std::move(redirect), times};
}

std::optional<ScriptedRedirect> FaultInjector::TakeRedirectFor(const std::string& path) {
  std::lock_guard lock(m_mutex);
  const auto it = m_redirectsByPath.find(path);
  if (it == m_redirectsByPath.end()) return std::nullopt;
  ScriptedRedirect redirect = it->second.redirect;
  // The script is dropped once its last use is taken, so a later request to the path finds
  // nothing.
  if (--it->second.remaining == 0) m_redirectsByPath.erase(it);
  return redirect;
}

void FaultInjector::ArmRedirect(const ApiRequest& redirected) {
  std::lock_guard lock(m_mutex);
  // Arming again replaces a request armed earlier that never had its second leg.
  m_redirected = redirected;
}

std::optional<ApiRequest> FaultInjector::TakeRedirect(const std::string& path, const std::string& query) {
  std::lock_guard lock(m_mutex);
  // Any other path or query, even "hop=1&x", leaves the armed request in place.
  if (!m_redirected || m_redirected->path != path || query != "hop=1") return std::nullopt;
  return std::exchange(m_redirected, std::nullopt);
}

}  // namespace orrin::accountserver
