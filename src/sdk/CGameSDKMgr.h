#pragma once
// The process-wide SDK manager behind the exports.
//
// It holds the window kit's image system for as long as the host uses the library. Creation and
// release are mutually exclusive through an atomic guard flag that never blocks: a thread that
// finds the flag taken proceeds without the manager (creation) or does nothing (release).

#include <string>

#include "OrrinGameSDK.h"
#include "kit/ImageSystem.h"

namespace orrin::sdk {

class CGameSDKMgr {
 public:
  // Returns the manager, creating it when absent; may return null while another thread creates or
  // releases it. Callers do not use the result.
  static CGameSDKMgr* Instance();
  // Destroys the manager (if any): stops the image system, tells the listener, clears sdkInit.
  static void Release();

  // The body of CreateQVRGameSDK; the outcome reaches the host through OnInitResult and sdkInit.
  // It needs no manager object, so it also runs while another thread holds the guard flag.
  static void Initialize(const SdkInitConfig& config);

  CGameSDKMgr(const CGameSDKMgr&) = delete;
  CGameSDKMgr& operator=(const CGameSDKMgr&) = delete;

 private:
  CGameSDKMgr();
  ~CGameSDKMgr();

  static bool RegisterSkin(const std::string& uiResourcePath);
  static void ReportInitResult(bool success);

  kit::ImageSystemToken graphicsToken_ = 0;
};

}  // namespace orrin::sdk
