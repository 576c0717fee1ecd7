#pragma once
// Shared pieces of the window framework tests: small child windows registered for a few kinds, a
// skin with their layouts in a temporary folder, a flow run on a thread of its own, a host window,
// and a fixture with the virtual clock and the kit's test driver.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/VirtualClock.h"
#include "support/FlowThread.h"
#include "support/TempDir.h"
#include "ui/framework/CBKWnd.h"
#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WindowFactory.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/WindowApi.h"
#include "kit/testing/TestDriver.h"

namespace orrin::ui::test {

using namespace kit;
using namespace std::chrono_literals;

// What one child window object saw. Shared, so that it outlives the self-deleting window; written
// on the flow's thread and read by the test, under its own mutex.
class ChildLog {
 public:
  void RecordMessage(UINT message, WPARAM wParam);
  void RecordSwitch(LPARAM argument, bool created);
  void RecordDeleted();

  [[nodiscard]] int Count(UINT message) const;
  // The wParam of every WM_CLOSE, in order.
  [[nodiscard]] std::vector<WPARAM> CloseCodes() const;
  // (argument, created) of every switch to the window's kind that reached this object.
  [[nodiscard]] std::vector<std::pair<LPARAM, bool>> Switches() const;
  [[nodiscard]] bool Deleted() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<UINT, WPARAM>> messages_;  // guarded by mutex_
  std::vector<std::pair<LPARAM, bool>> switches_;  // guarded by mutex_
  bool deleted_ = false;                           // guarded by mutex_
};

// A child window's class name and layout file.
struct ChildSetup {
  std::wstring className;
  std::wstring layout = L"child.xml";
};

// A framework child with a text field, a password field, two buttons and a label. A click on
// "ConfirmLogin" asks for an error tip at "accEdit", a click on "other_btn" at "pswEdit", each with
// a numbered text: "tip 1", "tip 2", ... counting every request of this window.
class TestChild final : public CWndBaseVirtual {
 public:
  TestChild(HWND owner, WndKind kind, ChildSetup setup, std::shared_ptr<ChildLog> log);
  ~TestChild() override;

  [[nodiscard]] std::wstring GetWindowClassName() const override { return setup_.className; }
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  [[nodiscard]] std::wstring GetSkinFile() override { return setup_.layout; }
  void Notify(Notification& notification) override;
  [[nodiscard]] ChildLog& Log() const { return *log_; }

 private:
  ChildSetup setup_;
  std::shared_ptr<ChildLog> log_;
  int tips_ = 0;
};

// A game's window on the test thread, for flows that have a host.
class HostWindow final : public WindowImplBase {
 public:
  [[nodiscard]] std::wstring GetWindowClassName() const override { return L"GameHost"; }
};
[[nodiscard]] std::unique_ptr<HostWindow> OpenHost(const RECT& rect);

using Flow = orrin::test::FlowThread;

// The virtual clock, the driver, a temporary skin with the test layouts registered as the kit's
// resource folder, and the test windows registered for NormalLogin, PhoneLogin, AccountSettings,
// DownloadWnd and DownloadProgress. At the end every kind is unregistered, the session's window
// fields are reset and no window may be left.
class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest();
  ~FrameworkTest() override;

  // Registers a TestChild for `kind`.
  void Register(WndKind kind, ChildSetup setup);
  void WriteSkinFile(const std::string& name, const std::string& content);
  // Every object made for `kind` so far, oldest first.
  [[nodiscard]] std::vector<std::shared_ptr<ChildLog>> Logs(WndKind kind) const;
  [[nodiscard]] static std::wstring ClassOf(WndKind kind);
  // The tip window of a child, or null.
  [[nodiscard]] HWND TipOf(HWND child) const;

  platform::VirtualClock clock_;
  platform::ScopedClock installedClock_{clock_};
  orrin::test::TempDir skin_;
  TestDriver driver_{&clock_, 10s};

 private:
  mutable std::mutex logsMutex_;
  std::map<WndKind, std::vector<std::shared_ptr<ChildLog>>> logs_;  // guarded by logsMutex_
};

}  // namespace orrin::ui::test
