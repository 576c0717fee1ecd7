/*
 * Wires the library's windows for tests that drive login flows and gives them helpers.
 * RecordingShell logs opened addresses under a mutex, since a flow thread writes while the test
 * reads. SetUp installs that shell and a temporary host folder, registers the windows, and fetches
 * the server's public key, which CreateAccount needs to encrypt passwords. Open starts a LoginFlow
 * and waits for its first window. The tip helpers step the virtual clock: 10ms for a tip to
 * appear, 1100ms for it to go.
 */
#include "WindowFlowFixture.h"

#include <algorithm>
#include <cstdlib>

#include "base/Text.h"
#include "kit/BrowserTrust.h"
#include "kit/HeadlessBackend.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "net/TlsTrust.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/StandInWindow.h"
#include "ui/download/DownloaderWindows.h"
#include "ui/framework/CBKWnd.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ui/login/PasswordLoginWindows.h"
#include "ui/web/HeadlessPageEngine.h"
#include "ui/web/WebWindows.h"

namespace orrin::ui::e2e {

namespace {

// The kinds these windows lead to that are built elsewhere.
constexpr orrin::test::StandIn kStandIns[] = {
    {WndKind::Authentication, L"RealAuthentication", L"RealAuthentication.xml"},
    {WndKind::AccountSettings, L"AccountSetting", L"AccountSetting.xml"},
    {WndKind::DownloadWnd, L"download_login", L"download_login.xml"},
};

}  // namespace

void WireDownloaderWindows() {
  RegisterDownloaderWindows();
  SetDownloadMeetingPoint(&LoginorDownloadFinished);
  download::SetDownloaderWindowHooks(DownloaderHooks());
}

void WireWebWindows() {
  RegisterWebWindows();
  kit::SetHeadlessBrowserEngine(&MakeHeadlessPageEngine);
  kit::SetBrowserCaFileSource(&net::ExtraCaFile);
}

// Always reports success, so a window never takes the failure path for opening a page.
bool RecordingShell::OpenUrl(const std::string& address) {
  std::lock_guard guard(mutex_);
  opened_.push_back(address);
  return true;
}

// Hands back a copy taken under the lock, so the caller may read it while the flow thread appends.
std::vector<std::string> RecordingShell::Opened() const {
  std::lock_guard guard(mutex_);
  return opened_;
}

LoginFlow::LoginFlow(session::SessionMode mode, WndKind kind, kit::LPARAM argument)
    : FlowThread([mode, kind, argument] {
        // Set on the flow thread before RunBackgroundWindow, so the flow starts in the requested
        // mode. The run's result is discarded.
        session::CSessionMgr::Instance().mode = mode;
        (void)RunBackgroundWindow(nullptr, static_cast<int>(kind), reinterpret_cast<void*>(argument));
      }) {}

void WindowFlowTest::SetUp() {
  SdkWindowsTest::SetUp();
  installedShell_ = std::make_unique<platform::ScopedShell>(shell_);
  // The folder is given with a trailing slash, so a file name can be appended directly.
  installedHostFolder_ = std::make_unique<platform::ScopedHostFolder>(hostFolder_.Path() + "/");
  RegisterPasswordLoginWindows();
  orrin::test::RegisterStandIns(kStandIns);
  int32_t errnoValue = 1;
  // CreateAccount encrypts with Pubkey(), so the key must be present before any test calls it.
  // errno starts at 1 so the check proves it was written.
  ASSERT_TRUE(session::SessionApi::Instance().GetPublicKey(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_FALSE(session::CSessionMgr::Instance().Pubkey().empty());
  Server().ClearRecords();
}

// Uninstalls in the reverse order of SetUp, after the base fixture has torn down.
void WindowFlowTest::TearDown() {
  SdkWindowsTest::TearDown();
  installedHostFolder_.reset();
  installedShell_.reset();
}

HWND WindowFlowTest::Open(session::SessionMode mode, WndKind kind, const std::wstring& className,
                          kit::LPARAM argument) {
  flow_ = std::make_unique<LoginFlow>(mode, kind, argument);
  HWND window = driver_.WaitForWindow(className);
  // A missing window is only flagged; the null handle is still returned to the caller.
  EXPECT_NE(window, nullptr) << "no window " << std::string(className.begin(), className.end());
  // Lets the new window finish its pending work before the test reads its controls.
  EXPECT_TRUE(driver_.PumpUntilIdle());
  return window;
}

void WindowFlowTest::UseClosedPort() {
  // Port 1 on loopback has no listener, so every exchange fails.
  ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", "https://127.0.0.1:1", ""));
}

void WindowFlowTest::UseServer() {
  ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", Server().BaseUrl(), ""));
}

void WindowFlowTest::CreateAccount(const std::string& account, const std::string& password) {
  auto& session = session::CSessionMgr::Instance();
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().NormalRegister(errnoValue, account,
                                                             net::EncryptPassword(session.Pubkey(), password)));
  ASSERT_EQ(errnoValue, 0);
  // Clears the session so the new account is not left logged in before a window runs. The server
  // records are cleared for the same reason.
  session.ResetUserData();
  Server().ClearRecords();
}

// Takes the first tooltip owned by `window` whether it is shown or not. Visibility is judged by
// the caller.
HWND WindowFlowTest::TipOf(HWND window) const {
  for (HWND tip : driver_.FindWindows(L"Wisp_Search_tooltip_class")) {
    const auto info = driver_.ReadWindow(tip);
    if (info && info->owner == window) {
      return tip;
    }
  }
  return nullptr;
}

ShownTip WindowFlowTest::NextTip(HWND window) {
  EXPECT_TRUE(driver_.AdvanceClock(10ms));
  ShownTip shown;
  HWND tip = TipOf(window);
  // When no tip exists, the default ShownTip is returned: not visible, empty text, zero rect.
  if (tip == nullptr) {
    return shown;
  }
  if (const auto info = driver_.ReadWindow(tip)) {
    shown.visible = info->visible;
    shown.rect = info->rect;
  }
  if (const auto label = driver_.ReadControl(tip, L"label_tip")) {
    shown.text = label->text;
  }
  return shown;
}

void WindowFlowTest::LetTipGo() { EXPECT_TRUE(driver_.AdvanceClock(1100ms)); }

void WindowFlowTest::ExpectTipAt(HWND window, const std::wstring& control, const std::wstring& text) {
  const ShownTip tip = NextTip(window);
  EXPECT_TRUE(tip.visible) << "no tip";
  EXPECT_EQ(tip.text, text);
  const auto windowInfo = driver_.ReadWindow(window);
  const auto controlState = driver_.ReadControl(window, control);
  ASSERT_TRUE(windowInfo.has_value());
  ASSERT_TRUE(controlState.has_value());
  // The tip stands 38 pixels right of the control's left edge, centred on it vertically.
  EXPECT_EQ(tip.rect.left, windowInfo->rect.left + controlState->rect.left + 38) << "tip not at the control";
  const int tipCentre = (tip.rect.top + tip.rect.bottom) / 2;
  const int controlCentre = windowInfo->rect.top + (controlState->rect.top + controlState->rect.bottom) / 2;
  // Halving the sums truncates, so the two centres may differ by one pixel.
  EXPECT_LE(std::abs(tipCentre - controlCentre), 1) << "tip not at the control";
  LetTipGo();
}

void WindowFlowTest::ExpectNoTip(HWND window) {
  const ShownTip tip = NextTip(window);
  EXPECT_FALSE(tip.visible) << "unexpected tip: " << std::string(tip.text.begin(), tip.text.end());
  LetTipGo();
}

void WindowFlowTest::ExpectClickFails(HWND window, const std::wstring& button, bool dropConnection, int errnoValue,
                                      const std::wstring& text) {
  // A dropped connection wins over errnoValue. With neither set, the server gives its normal
  // answer.
  if (dropConnection) {
    UseClosedPort();
  } else if (errnoValue != 0) {
    Server().InjectErrno(errnoValue);
  }
  ASSERT_TRUE(driver_.Click(window, button));
  ExpectTipAt(window, button, text);
  UseServer();
}

void WindowFlowTest::ExpectFieldsSetUp(HWND window, std::span<const FieldSetUp> fields) {
  for (const FieldSetUp& expected : fields) {
    SCOPED_TRACE(base::WideToUtf8(expected.field));
    const auto field = driver_.ReadControl(window, expected.field);
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->hint, expected.hint);
    // A limit of 0 skips the check.
    if (expected.limit > 0) {
      EXPECT_EQ(field->limit, expected.limit);
    }
    EXPECT_EQ(field->wantTab, expected.wantTab);
    EXPECT_TRUE(field->mouseEnabled);
    EXPECT_EQ(field->charFormat, kit::CharFormat{.backColor = 0xFFFFFF});
  }
}

void WindowFlowTest::ExpectReported(const std::string& action) {
  const auto events = reports_.Events();
  // Matches exactly, e.g. action "Register" needs the event "Register/Success".
  EXPECT_NE(std::find(events.begin(), events.end(), action + "/Success"), events.end()) << action;
}

bool WindowFlowTest::Visible(const std::wstring& className) {
  HWND window = driver_.FindWindow(className);
  if (window == nullptr) {
    return false;
  }
  // False when the window is missing or its state cannot be read.
  const auto info = driver_.ReadWindow(window);
  return info && info->visible;
}

}  // namespace orrin::ui::e2e
