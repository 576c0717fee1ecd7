#pragma once
// A host listener that records every call as a line such as "OnInitResult(true)", so a test can
// compare the whole sequence. Calls may come from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "OrrinGameSDK.h"

namespace orrin::test {

class RecordingListener final : public QVRGameSDK::IQvrSdkListener {
 public:
  void OnInitResult(bool success) override { Record("OnInitResult(", success); }
  void OnReleased() override { Record("OnReleased()"); }
  void OnLoginResult(bool success) override { Record("OnLoginResult(", success); }
  void OnLogoutResult(bool success) override { Record("OnLogoutResult(", success); }
  void OnPayResult(int status, const char16_t* orderId, const char16_t* productId) override;
  void OnUserPageClosed() override { Record("OnUserPageClosed()"); }
  void OnTokenInvalid() override { Record("OnTokenInvalid()"); }
  void OnPlayTimeForbidden() override { Record("OnPlayTimeForbidden()"); }

  [[nodiscard]] std::vector<std::string> Calls() const;
  void Clear();
  // Waits until `call` has been recorded (at any position); false when the watchdog ran out.
  [[nodiscard]] bool WaitForCall(const std::string& call,
                                 std::chrono::milliseconds watchdog = std::chrono::seconds(10)) const;

 private:
  void Record(std::string call);
  void Record(const char* name, bool value) { Record(std::string(name) + (value ? "true)" : "false)")); }

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::vector<std::string> calls_;  // guarded by mutex_
};

}  // namespace orrin::test
