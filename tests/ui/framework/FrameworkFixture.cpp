/*
 * Gives the framework tests a fixture that writes small skin layouts to a temporary folder,
 * registers logging test windows for five kinds and resets the session singleton before and after
 * each test. Each window the factory builds gets its own ChildLog, kept per kind in the fixture
 * under a mutex. The window records into that log every message it handles, each switch call and
 * its own deletion, so a test can inspect windows after they are gone. The destructor unregisters
 * kinds 1 to 18, pumps the driver until idle and fails the test when a window is still open.
 */
#include "ui/framework/CBKWnd.h"
#include "ui/framework/CountdownWindows.h"
#include "ui/framework/FlowWindows.h"
#include "ui/framework/RouteAfterLogin.h"
#include "FrameworkFixture.h"

#include <algorithm>

#include "session/CSessionMgr.h"
#include "kit/SkinResources.h"

namespace orrin::ui::test {

namespace {

const char* const kBackgroundLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window><Container name="background"/></Window>)";

const char* const kTooltipLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window>
  <Font id="0" name="Test Sans" size="14" default="true"/>
  <Container name="tip_container" inset="10,6,12,8">
    <Label name="label_tip" font="0"/>
  </Container>
</Window>)";

// A child of 301 x 201 pixels (odd, so that halving truncates) and a bigger one.
std::string ChildLayout(int width, int height) {
  // The control names match what TestChild::Notify reacts to: a click on ConfirmLogin puts a tip
  // on accEdit, and one on other_btn puts a tip on pswEdit.
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size=")" +
         std::to_string(width) + "," + std::to_string(height) + R"(">
  <Font id="0" name="Test Sans" size="12" default="true"/>
  <Container name="root">
    <RichEdit name="accEdit" float="true" pos="20,20,220,50"/>
    <RichEdit name="pswEdit" float="true" pos="20,61,220,91"/>
    <Button name="ConfirmLogin" float="true" pos="20,110,120,140" text="OK"/>
    <Button name="other_btn" float="true" pos="140,110,240,140" text="Other"/>
    <Label name="note" float="true" pos="20,160,280,190" text="a label"/>
  </Container>
</Window>)";
}

// Kinds missing from this map get an empty class name from ClassOf; Calendar has a name here but
// the constructor does not register it.
const std::map<WndKind, std::wstring>& ClassNames() {
  static const std::map<WndKind, std::wstring> names{
      {WndKind::NormalLogin, L"login_normal"},           {WndKind::PhoneLogin, L"login_phone"},
      {WndKind::AccountSettings, L"AccountSetting"},     {WndKind::DownloadWnd, L"download_login"},
      {WndKind::DownloadProgress, L"download_progress"}, {WndKind::Calendar, L"Calendar"},
  };
  return names;
}

// Restores the session singleton's start state and detaches any host; it leaves the user data,
// heartbeat and settings path as they are.
void ResetSession() {
  auto& session = session::CSessionMgr::Instance();
  session.mode = session::SessionMode::Login;
  ui::FlowWindows::Instance().downloaderChild = nullptr;
  ui::FlowWindows::Instance().backgroundWnd = nullptr;
  session.AttachHost(nullptr);
  // As the library wires them at start.
  ui::SetBackgroundWindowRunner(&RunBackgroundWindow);
  session.countdownListener = &NotifyCountdownWindows;
}

}  // namespace

void ChildLog::RecordMessage(UINT message, WPARAM wParam) {
  std::lock_guard guard(mutex_);
  messages_.emplace_back(message, wParam);
}

void ChildLog::RecordSwitch(LPARAM argument, bool created) {
  std::lock_guard guard(mutex_);
  switches_.emplace_back(argument, created);
}

void ChildLog::RecordDeleted() {
  std::lock_guard guard(mutex_);
  deleted_ = true;
}

int ChildLog::Count(UINT message) const {
  std::lock_guard guard(mutex_);
  return static_cast<int>(
      std::count_if(messages_.begin(), messages_.end(), [&](const auto& entry) { return entry.first == message; }));
}

// The wParam of every WM_CLOSE, in the order the messages were handled.
std::vector<WPARAM> ChildLog::CloseCodes() const {
  std::lock_guard guard(mutex_);
  std::vector<WPARAM> codes;
  for (const auto& [message, wParam] : messages_) {
    if (message == WM_CLOSE) {
      codes.push_back(wParam);
    }
  }
  return codes;
}

std::vector<std::pair<LPARAM, bool>> ChildLog::Switches() const {
  std::lock_guard guard(mutex_);
  return switches_;
}

bool ChildLog::Deleted() const {
  std::lock_guard guard(mutex_);
  return deleted_;
}

TestChild::TestChild(HWND owner, WndKind kind, ChildSetup setup, std::shared_ptr<ChildLog> log)
    : CWndBaseVirtual(owner, kind), setup_(std::move(setup)), log_(std::move(log)) {}

// The log is shared with the fixture, so Deleted stays readable after the window is gone.
TestChild::~TestChild() { log_->RecordDeleted(); }

// Logs each message before the base class handles it, so a message that ends the window is still
// recorded.
LRESULT TestChild::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  log_->RecordMessage(message, wParam);
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void TestChild::Notify(Notification& notification) {
  if (notification.sType != kNotifyClick) {
    return;
  }
  const std::wstring& sender = notification.SenderName();
  // Each tip's text carries a running number ("tip 1", "tip 2"), so a test can tell a new tip from
  // an earlier one.
  const wchar_t* target = sender == L"ConfirmLogin" ? L"accEdit" : sender == L"other_btn" ? L"pswEdit" : nullptr;
  if (target != nullptr) {
    ShowErrorTip(GetPaintManager().FindControl(target), L"tip " + std::to_wstring(++tips_));
  }
}

std::unique_ptr<HostWindow> OpenHost(const RECT& rect) {
  auto host = std::make_unique<HostWindow>();
  // EXPECT instead of ASSERT because ASSERT cannot be used in a function that returns a value;
  // after a failed Create the host is still returned, with the error text in the failure message.
  EXPECT_NE(host->Create(nullptr, L"game", WS_POPUP | WS_VISIBLE, 0, rect), nullptr) << LastWindowError();
  return host;
}

FrameworkTest::FrameworkTest() {
  ResetSession();
  WriteSkinFile("MainBK.xml", kBackgroundLayout);
  WriteSkinFile("tooltip.xml", kTooltipLayout);
  WriteSkinFile("child.xml", ChildLayout(301, 201));
  WriteSkinFile("child_big.xml", ChildLayout(501, 301));
  // Adds the trailing '/' that TempDir paths lack; the layouts above are already written when the
  // folder is set.
  SetResourceFolder(skin_.Path() + "/");
  Register(WndKind::NormalLogin, {ClassOf(WndKind::NormalLogin)});
  Register(WndKind::PhoneLogin, {ClassOf(WndKind::PhoneLogin)});
  Register(WndKind::AccountSettings, {ClassOf(WndKind::AccountSettings)});
  Register(WndKind::DownloadWnd, {ClassOf(WndKind::DownloadWnd)});
  // DownloadProgress gets the bigger layout; the other kinds are given only a class name.
  Register(WndKind::DownloadProgress, {ClassOf(WndKind::DownloadProgress), L"child_big.xml"});
}

FrameworkTest::~FrameworkTest() {
  for (int kind = 1; kind <= 18; ++kind) {
    UnregisterWindowKind(static_cast<WndKind>(kind));
  }
  // Pumps the pending messages after unregistering, so windows that are closing can finish before
  // the check for leftovers.
  EXPECT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(EnumerateWindows().empty()) << "windows left behind";
  ResetSession();
}

void FrameworkTest::Register(WndKind kind, ChildSetup setup) {
  // The factory captures this, so the fixture must outlive the registration, which the destructor
  // removes. The switch callback casts to TestChild and therefore holds only for windows this
  // factory built.
  RegisterWindowKind(
      kind,
      [this, kind, setup](HWND owner, LPARAM) -> std::unique_ptr<CWndBaseVirtual> {
        auto log = std::make_shared<ChildLog>();
        {
          std::lock_guard guard(logsMutex_);
          logs_[kind].push_back(log);
        }
        return std::make_unique<TestChild>(owner, kind, setup, log);
      },
      [](CWndBaseVirtual& child, LPARAM argument, bool created) {
        dynamic_cast<TestChild&>(child).Log().RecordSwitch(argument, created);
      });
}

void FrameworkTest::WriteSkinFile(const std::string& name, const std::string& content) {
  orrin::test::WriteFile(skin_.File(name), content);
}

std::vector<std::shared_ptr<ChildLog>> FrameworkTest::Logs(WndKind kind) const {
  std::lock_guard guard(logsMutex_);
  const auto it = logs_.find(kind);
  // A kind that was never registered or never built gives an empty list.
  return it != logs_.end() ? it->second : std::vector<std::shared_ptr<ChildLog>>{};
}

std::wstring FrameworkTest::ClassOf(WndKind kind) {
  const auto it = ClassNames().find(kind);
  return it != ClassNames().end() ? it->second : std::wstring();
}

// Looks through the open tooltip windows for the one owned by `child`; null when there is none.
HWND FrameworkTest::TipOf(HWND child) const {
  for (HWND tip : driver_.FindWindows(L"Wisp_Search_tooltip_class")) {
    const auto info = driver_.ReadWindow(tip);
    if (info && info->owner == child) {
      return tip;
    }
  }
  return nullptr;
}

}  // namespace orrin::ui::test
