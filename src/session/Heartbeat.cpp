/*
 * Keeps a login alive from its own thread: after each three-minute wait it sends a heartbeat and,
 * for users under 18, also asks whether play is allowed now. Five failed sends in a row, the
 * expired-token errno or a set stop event end the loop. The stop event is checked again after each
 * server call, so nothing is reported once the thread has been stopped.
 */
#include "session/Heartbeat.h"

#include <ctime>

#include "base/CSdkLogger.h"
#include "platform/Clock.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"

namespace orrin::session {

namespace {

constexpr platform::Millis kInterval{180000};
constexpr int kFailureLimit = 5;
constexpr int32_t kTokenExpired = 3100;
constexpr int32_t kAdultAge = 18;

std::string CurrentUtcYear() {
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::ActiveClock().WallNow());
  std::tm utc{};
  // The year is taken in UTC; tm_year counts years from 1900.
  gmtime_r(&now, &utc);
  return std::to_string(utc.tm_year + 1900);
}

// Asks the server whether a minor may play now; tells the host when the answer is not a yes.
void CheckPlayTime(const platform::ManualResetEvent& stop) {
  int32_t errnoValue = 1;
  bool allowed = false;
  // A failed call and an allowed answer both return quietly; only a completed call that says no
  // reaches the host.
  if (!SessionApi::Instance().IsInTimeRange(errnoValue, CurrentUtcYear(), allowed) || allowed) {
    return;
  }
  if (stop.IsSet()) {
    return;
  }
  SDK_LOG_WARN("Heartbeat: minor user not in allowed play time range");
  CSessionMgr::Instance().NotifyHost([](QVRGameSDK::IQvrSdkListener& listener) { listener.OnPlayTimeForbidden(); });
}

}  // namespace

void HeartbeatProc(std::shared_ptr<platform::ManualResetEvent> stop) {
  SDK_LOG_INFO("Heartbeat thread started");
  auto& api = SessionApi::Instance();
  int failures = 0;
  while (!stop->Wait(kInterval)) {
    int32_t errnoValue = 1;
    const bool completed = api.SendHeartBeat(errnoValue);
    if (stop->IsSet()) {
      break;
    }
    if (!completed) {
      // The counter is reset by every completed call, so only failures in a row count toward the
      // limit.
      if (++failures == kFailureLimit) {
        SDK_LOG_ERROR("Heartbeat failed %d times, stopping heartbeat thread", failures);
        break;
      }
      continue;
    }
    failures = 0;
    // Read only on completed calls; SessionApi has already applied the answer's token state by the
    // time this runs.
    if (errnoValue == kTokenExpired) {
      SDK_LOG_WARN("Heartbeat: token expired, stopping heartbeat thread");
      break;
    }
    if (CSessionMgr::Instance().User().age < kAdultAge) {
      CheckPlayTime(*stop);
    }
  }
  SDK_LOG_INFO("Heartbeat thread exited");
}

}  // namespace orrin::session
