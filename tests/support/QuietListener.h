#pragma once
// A host listener that ignores every notification: hosts that care about one or two of them (the
// init result, a login) derive from it and override only those.

#include "OrrinGameSDK.h"

namespace orrin::test {

class QuietListener : public QVRGameSDK::IQvrSdkListener {
 public:
  // Comes after the boundary's slots in the table of virtual functions, which the library never
  // sees past.
  virtual ~QuietListener() = default;
  void OnInitResult(bool) override {}
  void OnReleased() override {}
  void OnLoginResult(bool) override {}
  void OnLogoutResult(bool) override {}
  void OnPayResult(int, const char16_t*, const char16_t*) override {}
  void OnUserPageClosed() override {}
  void OnTokenInvalid() override {}
  void OnPlayTimeForbidden() override {}
};

}  // namespace orrin::test
