/*
 * Gives the compliance window tests a ready session and helpers to drive flows and read tips.
 * SetUp runs the base fixture, registers the compliance windows and the three kinds in kStandIns,
 * registers a visitor through the API, and clears the server's records. StartFlow puts a
 * FlowThread in flow_, and FlowEnds joins it. PostSwitch and Background reach the flow's "Brumvel"
 * window. TipAfterClick clicks, lets the tip's timer fire, reads the tip through ShownTip, then
 * runs the clock on so the next tip can show.
 */
#include "ComplianceWindowsFixture.h"

#include "kit/MessageApi.h"
#include "session/SessionApi.h"
#include "support/StandInWindow.h"
#include "ui/compliance/ComplianceWindows.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui::test {

namespace {

using namespace kit;

constexpr orrin::test::StandIn kStandIns[] = {
    {WndKind::NormalLogin, L"login_normal", L"login_normal.xml"},
    {WndKind::DownloadWnd, L"download_login", L"download_login.xml"},
    {WndKind::AccountSettings, L"AccountSetting", L"AccountSetting.xml"},
};

}  // namespace

platform::WallTime ComplianceWindowsTest::DefaultWallStart() {
  using namespace std::chrono;
  return platform::WallTime{sys_days{2024y / June / 10} + 12h};
}

void ComplianceWindowsTest::SetUp() {
  SdkWindowsTest::SetUp();
  RegisterComplianceWindows();
  orrin::test::RegisterStandIns(kStandIns);
  // A logged-in visitor: the server knows the token that the real-name call sends.
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_FALSE(session_.User().is_verified);
  // Dropped so that a test counts only its own requests, not the visitor registration.
  Server().ClearRecords();
}

HWND ComplianceWindowsTest::StartFlow(WndKind kind, std::wstring_view className) {
  flow_ = std::make_unique<FlowThread>(nullptr, kind);
  return driver_.WaitForWindow(className);
}

HWND ComplianceWindowsTest::StartFlow(std::function<void()> body, std::wstring_view className) {
  flow_ = std::make_unique<FlowThread>(std::move(body));
  return driver_.WaitForWindow(className);
}

// False when no flow was ever started, as well as when Join fails.
bool ComplianceWindowsTest::FlowEnds() { return flow_ && flow_->Join(); }

void ComplianceWindowsTest::PostSwitch(WndKind kind) {
  PostMessageW(Background(), WM_SDK_SWITCH, static_cast<WPARAM>(kind), 0);
}

HWND ComplianceWindowsTest::Background() const { return driver_.FindWindow(L"Brumvel"); }

std::wstring ComplianceWindowsTest::ShownTip(HWND window) {
  // The first visible tooltip owned by `window` wins. A visible tip with no readable label yields
  // an empty string.
  for (HWND tip : driver_.FindWindows(L"Wisp_Search_tooltip_class")) {
    const auto info = driver_.ReadWindow(tip);
    if (!info || info->owner != window || !info->visible) {
      continue;
    }
    const auto label = driver_.ReadControl(tip, L"label_tip");
    return label ? label->text : std::wstring();
  }
  return {};
}

std::wstring ComplianceWindowsTest::TipAfterClick(HWND window, std::wstring_view button) {
  const DriverResult clicked = driver_.Click(window, button);
  EXPECT_TRUE(clicked) << clicked.error;
  EXPECT_TRUE(driver_.AdvanceClock(10ms));  // the tip appears at the next timer tick
  std::wstring text = ShownTip(window);
  EXPECT_TRUE(driver_.AdvanceClock(1000ms));  // and is gone a second later, ready for the next
  return text;
}

std::string ComplianceWindowsTest::FormField(const accountserver::RecordedRequest& request, const std::string& name) {
  for (const auto& [field, value] : request.formFields) {
    if (field == name) {
      return value;
    }
  }
  // Tells a field that was never sent apart from one sent with an empty value.
  return "<absent>";
}

bool ComplianceWindowsTest::IsShown(HWND window) {
  const auto info = driver_.ReadWindow(window);
  return info && info->visible;
}

}  // namespace orrin::ui::test
