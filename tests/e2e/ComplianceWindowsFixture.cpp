#include "ui/framework/CountdownWindows.h"
#include "ui/framework/FlowWindows.h"
#include "session/SessionApi.h"
#include "ui/framework/RouteAfterLogin.h"
#include "ComplianceWindowsFixture.h"

#include <algorithm>

#include "base/Text.h"
#include "net/CGameApi.h"
#include "support/StandInWindow.h"
#include "ui/framework/CBKWnd.h"
#include "ui/compliance/ComplianceWindows.h"
#include "ui/framework/WindowFactory.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/SkinResources.h"
#include "kit/WindowApi.h"

namespace orrin::ui::test {

namespace {

using namespace kit;

constexpr orrin::test::StandIn kStandIns[] = {
    {WndKind::NormalLogin, L"login_normal", L"login_normal.xml"},
    {WndKind::DownloadWnd, L"download_login", L"download_login.xml"},
    {WndKind::AccountSettings, L"AccountSetting", L"AccountSetting.xml"},
};

void ResetSessionWindows(session::CSessionMgr& session) {
  session.mode = SessionMode::Login;
  ui::FlowWindows::Instance().downloaderChild = nullptr;
  ui::FlowWindows::Instance().backgroundWnd = nullptr;
  session.AttachHost(nullptr);
  // As the library wires them at start.
  ui::SetBackgroundWindowRunner(&RunBackgroundWindow);
  session.countdownListener = &NotifyCountdownWindows;
}

}  // namespace

platform::WallTime ComplianceWindowsTest::DefaultWallStart() {
  using namespace std::chrono;
  return platform::WallTime{sys_days{2024y / June / 10} + 12h};
}

void ComplianceWindowsTest::SetUp() {
  AccountServerTest::SetUp();
  UseWallStart(DefaultWallStart());
  ASSERT_TRUE(net::CGameApi::Instance().Init("com.orrin.test", "1001", "device", Server().BaseUrl(), ""));
  SetResourceFolder(ORRIN_SKIN_FOLDER);
  RegisterComplianceWindows();
  orrin::test::RegisterStandIns(kStandIns);
  ResetSessionWindows(session_);
  session_.AttachHost(&listener_);
  session_.SetSettingsPath(base::Utf8ToWide(settings_.File("Config.ini")));
  stats::StaticWrapper::Instance().SetSink(&reports_);
  // A logged-in visitor: the server knows the token that the real-name call sends.
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  ASSERT_FALSE(session_.User().is_verified);
  Server().ClearRecords();
}

void ComplianceWindowsTest::TearDown() {
  flow_.reset();
  session_.StopHeartbeat();
  EXPECT_TRUE(driver_->PumpUntilIdle());
  EXPECT_TRUE(EnumerateWindows().empty()) << "windows left behind";
  for (int kind = 1; kind <= 18; ++kind) {
    UnregisterWindowKind(static_cast<WndKind>(kind));
  }
  stats::StaticWrapper::Instance().SetSink(nullptr);
  ResetSessionWindows(session_);
  session_.ResetUserData();
  driver_.reset();
  installedClock_.reset();
  clock_.reset();
  AccountServerTest::TearDown();
}

void ComplianceWindowsTest::UseWallStart(platform::WallTime wallStart) {
  driver_.reset();
  installedClock_.reset();
  clock_ = std::make_unique<platform::VirtualClock>(wallStart);
  installedClock_ = std::make_unique<platform::ScopedClock>(*clock_);
  driver_ = std::make_unique<TestDriver>(clock_.get(), 10s);
}

HWND ComplianceWindowsTest::StartFlow(WndKind kind, std::wstring_view className) {
  flow_ = std::make_unique<FlowThread>(nullptr, kind);
  return driver_->WaitForWindow(className);
}

HWND ComplianceWindowsTest::StartFlow(std::function<void()> body, std::wstring_view className) {
  flow_ = std::make_unique<FlowThread>(std::move(body));
  return driver_->WaitForWindow(className);
}

bool ComplianceWindowsTest::FlowEnds() { return flow_ && flow_->Join(); }

void ComplianceWindowsTest::PostSwitch(WndKind kind) {
  PostMessageW(Background(), WM_SDK_SWITCH, static_cast<WPARAM>(kind), 0);
}

HWND ComplianceWindowsTest::Background() const { return driver_->FindWindow(L"Brumvel"); }

std::wstring ComplianceWindowsTest::ShownTip(HWND window) {
  for (HWND tip : driver_->FindWindows(L"Wisp_Search_tooltip_class")) {
    const auto info = driver_->ReadWindow(tip);
    if (!info || info->owner != window || !info->visible) {
      continue;
    }
    const auto label = driver_->ReadControl(tip, L"label_tip");
    return label ? label->text : std::wstring();
  }
  return {};
}

std::wstring ComplianceWindowsTest::TipAfterClick(HWND window, std::wstring_view button) {
  const DriverResult clicked = driver_->Click(window, button);
  EXPECT_TRUE(clicked) << clicked.error;
  EXPECT_TRUE(driver_->AdvanceClock(10ms));  // the tip appears at the next timer tick
  std::wstring text = ShownTip(window);
  EXPECT_TRUE(driver_->AdvanceClock(1000ms));  // and is gone a second later, ready for the next
  return text;
}


std::string ComplianceWindowsTest::FormField(const accountserver::RecordedRequest& request, const std::string& name) {
  for (const auto& [field, value] : request.formFields) {
    if (field == name) {
      return value;
    }
  }
  return "<absent>";
}

bool ComplianceWindowsTest::IsShown(HWND window) {
  const auto info = driver_->ReadWindow(window);
  return info && info->visible;
}

}  // namespace orrin::ui::test
