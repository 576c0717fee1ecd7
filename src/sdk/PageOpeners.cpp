/*
 * Each public page opener runs one shared frame: log a line, report a statistics event, then run
 * the page body either inline or on a detached thread. The user and pay openers first check the
 * session's logged-in flag and fall back to the login opener when it is off. The pay opener also
 * copies the host's order, so an asynchronous flow owns its data.
 */
#include "sdk/PageOpeners.h"

#include <cstring>
#include <functional>
#include <memory>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/WorkerThread.h"
#include "sdk/PageBodies.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"

namespace orrin::sdk {

namespace {

// RunOpenerFrame picks the async or sync half of each pair from its flag.
struct OpenerTexts {
  const char* asyncLog;  // null: the opener logs its own line
  const char* syncLog;
  const wchar_t* asyncEvent;
  const wchar_t* syncEvent;
};

constexpr OpenerTexts kLoginTexts{"OpenLoginPage async", "OpenLoginPage sync", L"SDK_OpenLoginPageASync",
                                  L"SDK_OpenLoginPageSync"};
constexpr OpenerTexts kDownloaderTexts{"OpenDownloaderLoginPage async", "OpenDownloaderLoginPage sync",
                                       L"SDK_OpenDownloaderLoginPageASync", L"SDK_OpenDownloaderLoginPageSync"};
constexpr OpenerTexts kUserTexts{"OpenUserPage async", "OpenUserPage sync", L"SDK_OpenUserPageASync",
                                 L"SDK_OpenUserPageSync"};
constexpr OpenerTexts kPayTexts{nullptr, nullptr, L"SDK_OpenPayPageASync", L"SDK_OpenPayPageSync"};

// The frame common to every opener. `body` owns copies of everything it needs, so an asynchronous
// flow never reads the caller's memory after the opener has returned.
int RunOpenerFrame(const OpenerTexts& texts, bool async, std::function<int()> body) {
  const char* logLine = async ? texts.asyncLog : texts.syncLog;
  if (logLine != nullptr) {
    SDK_LOG_INFO("%s", logLine);
  }
  // The event is reported before the body runs, so it counts calls, not how a flow ended.
  stats::StaticWrapper::Instance().Report(async ? texts.asyncEvent : texts.syncEvent, L"Success");
  if (!async) {
    return body();
  }
  // The body moves into the detached thread's closure, so its result is dropped and the opener
  // returns 0 without waiting.
  if (!platform::StartDetachedThread([body = std::move(body)] { body(); })) {
    SDK_LOG_ERROR("Failed to start the page thread");
    return kPageThreadFailed;
  }
  return 0;
}

bool RedirectToLoginWhenLoggedOut(const char* warning) {
  if (session::CSessionMgr::Instance().loggedIn) {
    return false;
  }
  SDK_LOG_WARN("%s", warning);
  return true;
}

}  // namespace

int OpenLoginPageFlow(HWND host, bool async) {
  return RunOpenerFrame(kLoginTexts, async, [host] { return RunLoginPage(host); });
}

int OpenDownloaderPageFlow(HWND host, bool async) {
  return RunOpenerFrame(kDownloaderTexts, async, [host] { return RunDownloaderPage(host); });
}

int OpenUserPageFlow(HWND host, bool async) {
  // A logged-out user gets the login flow with the same async choice, and that flow's result is
  // returned instead.
  if (RedirectToLoginWhenLoggedOut("OpenUserPage: user not logged in, redirecting to login page")) {
    return OpenLoginPageFlow(host, async);
  }
  return RunOpenerFrame(kUserTexts, async, [host] { return RunUserPage(host); });
}

int OpenPayPageFlow(HWND host, const SdkPayOrder* order, bool async) {
  if (RedirectToLoginWhenLoggedOut("OpenPayPage: user not logged in, redirecting to login page")) {
    return OpenLoginPageFlow(host, async);
  }
  // A null order returns 0, the same value as a started asynchronous flow.
  if (order == nullptr) {
    SDK_LOG_ERROR("OpenPayPage: no order given");
    return 0;
  }
  SDK_LOG_INFO("OpenPayPage: orderId=%s, productId=%s, async=%s",
               base::Utf16ToUtf8(base::FromFixedField(order->cp_orderid)).c_str(),
               base::Utf16ToUtf8(base::FromFixedField(order->product_id)).c_str(), async ? "true" : "false");
  // The byte copy sits behind a shared_ptr so the lambda, and the std::function holding it, stay
  // copyable. The body moves the unique_ptr out once, and RunPayPage then frees it.
  auto copy = std::make_shared<std::unique_ptr<SdkPayOrder>>(std::make_unique<SdkPayOrder>());
  std::memcpy(copy->get(), order, sizeof(SdkPayOrder));
  return RunOpenerFrame(kPayTexts, async, [host, copy] { return RunPayPage(host, std::move(*copy)); });
}

}  // namespace orrin::sdk
