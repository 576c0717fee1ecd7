// The eleven C functions a host resolves by name. No exception crosses this boundary.

#include <exception>

#include "OrrinGameSDK.h"
#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "sdk/CGameSDKMgr.h"
#include "sdk/PageOpeners.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"

namespace {

using orrin::sdk::CGameSDKMgr;
using orrin::session::CSessionMgr;

// The value GetSdkVersion returns when there is no usable buffer or the version did not fit whole.
constexpr int kVersionTruncated = 80;

void Report(const wchar_t* action) { orrin::stats::StaticWrapper::Instance().Report(action, L"Success"); }

// Runs an export body; an unexpected exception is logged and turned into `fallback`.
template <typename Result, typename Body>
Result Guarded(const char* name, Result fallback, Body body) {
  // Both catch clauses fall through to `fallback`, so no exception reaches the host and every
  // export returns a defined value.
  try {
    return body();
  } catch (const std::exception& error) {
    SDK_LOG_ERROR("%s failed: %s", name, error.what());
  } catch (...) {
    SDK_LOG_ERROR("%s failed", name);
  }
  return fallback;
}

template <typename Body>
void Guarded(const char* name, Body body) {
  // The void form reuses the valued one with a dummy 0, so void bodies get the same logging and
  // catching.
  Guarded(name, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace

ORRIN_SDK_API void ORRIN_SDK_CALL CreateQVRGameSDK(const SdkInitConfig* config) {
  Guarded("CreateQVRGameSDK", [&] {
    // Called before the null check, so even a call without a configuration leaves a manager and
    // its image system started.
    CGameSDKMgr::Instance();
    if (config == nullptr) {
      SDK_LOG_ERROR("CreateQVRGameSDK: no configuration given");
      return;
    }
    CGameSDKMgr::Initialize(*config);
  });
}

ORRIN_SDK_API void ORRIN_SDK_CALL ReleaseQVRGameSDK() {
  Guarded("ReleaseQVRGameSDK", [] { CGameSDKMgr::Release(); });
}

ORRIN_SDK_API int ORRIN_SDK_CALL OpenLoginPage(HWND host, bool async) {
  return Guarded("OpenLoginPage", 0, [&] {
    // Each page export first makes sure the manager exists; the pointer Instance returns is not
    // used.
    CGameSDKMgr::Instance();
    return orrin::sdk::OpenLoginPageFlow(host, async);
  });
}

ORRIN_SDK_API int ORRIN_SDK_CALL OpenDownloaderLoginPage(HWND host, bool async) {
  return Guarded("OpenDownloaderLoginPage", 0, [&] {
    CGameSDKMgr::Instance();
    return orrin::sdk::OpenDownloaderPageFlow(host, async);
  });
}

ORRIN_SDK_API void ORRIN_SDK_CALL OpenLogoutPage() {
  Guarded("OpenLogoutPage", [] {
    CGameSDKMgr::Instance();
    SDK_LOG_INFO("OpenLogoutPage called");
    Report(L"SDK_OpenLogoutPage");
    // No page opens here: the logout is handed straight to the session manager as finished with
    // true.
    CSessionMgr::Instance().OnLogoutFinish(true);
  });
}

ORRIN_SDK_API int ORRIN_SDK_CALL OpenUserPage(HWND host, bool async) {
  return Guarded("OpenUserPage", 0, [&] {
    CGameSDKMgr::Instance();
    return orrin::sdk::OpenUserPageFlow(host, async);
  });
}

ORRIN_SDK_API int ORRIN_SDK_CALL OpenPayPage(HWND host, const SdkPayOrder* order, bool async) {
  return Guarded("OpenPayPage", 0, [&] {
    CGameSDKMgr::Instance();
    return orrin::sdk::OpenPayPageFlow(host, order, async);
  });
}

ORRIN_SDK_API void ORRIN_SDK_CALL ReSetQVRGameSDKStatisticConfig(const SdkStatisticConfig* statistic) {
  Guarded("ReSetQVRGameSDKStatisticConfig", [&] {
    CGameSDKMgr::Instance();
    if (statistic == nullptr) {
      return;
    }
    CSessionMgr::Instance().SetStatistic(*statistic);
    orrin::stats::StaticWrapper::Instance().ReloadParams(*statistic);
    Report(L"SDK_ReSetStatisticConfig");
  });
}

ORRIN_SDK_API void ORRIN_SDK_CALL GetUserInfo(SdkUserInfo* out) {
  Guarded("GetUserInfo", [&] {
    CGameSDKMgr::Instance();
    // The report is sent even when `out` is null and nothing is filled.
    Report(L"SDK_GetUserInfo");
    if (out != nullptr) {
      CSessionMgr::Instance().GetUserInfo(*out);
    }
  });
}

ORRIN_SDK_API int ORRIN_SDK_CALL GetSdkVersion(char16_t* buffer, int bufferBytes) {
  // Unlike the other exports, this one runs outside Guarded and never creates the manager.
  const std::u16string version = orrin::base::WideToUtf16(CSessionMgr::Instance().version);
  if (buffer == nullptr || bufferBytes < 2) {
    return kVersionTruncated;
  }
  // `bufferBytes` counts bytes, two per char16_t, and at most capacity - 1 units are copied: 20
  // bytes give capacity 10, so a 12-unit version returns 80 and a 9-unit one returns 0; an odd 21
  // also gives 10.
  const size_t capacity = static_cast<size_t>(bufferBytes) / 2;
  orrin::base::CopyToFixedField(buffer, capacity, version, capacity - 1);
  return version.size() > capacity - 1 ? kVersionTruncated : 0;
}

ORRIN_SDK_API void ORRIN_SDK_CALL SetSDKLogEnable(bool enable) {
  orrin::base::CSdkLogger::Instance().SetEnabled(enable);
  // Only an enable is logged, after the logger has been switched on.
  if (enable) {
    SDK_LOG_INFO("SetSDKLogEnable: %s", "true");
  }
}
