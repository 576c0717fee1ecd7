#pragma once
// Shared pieces of the window kit tests: a skin written to a temporary folder and packed into a
// real ZIP, PNG files, a configurable window, and a fixture with the virtual clock and the driver.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/VirtualClock.h"
#include "support/TempDir.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"
#include "kit/WindowImplBase.h"
#include "kit/testing/TestDriver.h"

namespace orrin::kit::test {

// The bytes of a PNG file of the given size (signature, IHDR, IEND; no pixels, which the headless
// backend never decodes).
[[nodiscard]] std::string PngBytes(int width, int height);

// Files of a skin: written as a folder and packed into a ZIP with minizip.
class SkinFiles {
 public:
  void Add(const std::string& name, std::string content) { files_[name] = std::move(content); }
  // Writes every file under `folder` (which must exist).
  void WriteFolder(const std::string& folder) const;
  void WriteZip(const std::string& path) const;

 private:
  std::map<std::string, std::string> files_;
};

// What a TestWindow saw; shared, so it outlives a window object that deleted itself.
struct WindowLog {
  std::vector<UINT> messages;
  std::vector<std::pair<std::wstring, std::wstring>> notifications;  // type, sender name
  std::vector<std::string> order;  // "created", "init", "windowinit", "final", "deleted"
  int finalMessages = 0;
  bool deleted = false;

  [[nodiscard]] int Count(UINT message) const;
  [[nodiscard]] int Count(std::wstring_view type, std::wstring_view sender) const;
};

struct WindowSetup {
  std::wstring className = L"TestWindow";
  std::wstring layout = {};      // layout file; empty for none
  std::wstring skinFolder = {};  // empty: the kit's current skin
  bool selfDeleting = false;
  std::function<void(WindowImplBase&)> onInit = {};
  // Answers a message before the base handling; nothing lets it through.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> onMessage = {};
};

class TestWindow final : public WindowImplBase {
 public:
  explicit TestWindow(WindowSetup setup) : setup_(std::move(setup)), log_(std::make_shared<WindowLog>()) {}
  ~TestWindow() override;

  [[nodiscard]] std::shared_ptr<WindowLog> Log() const { return log_; }

  [[nodiscard]] std::wstring GetWindowClassName() const override { return setup_.className; }
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND window) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFolder() override;
  [[nodiscard]] std::wstring GetSkinFile() override { return setup_.layout; }
  void Notify(Notification& notification) override;
  void OnWindowCreated() override { log_->order.emplace_back("created"); }

 private:
  WindowSetup setup_;
  std::shared_ptr<WindowLog> log_;
};

// A self-deleting test window; its log survives it. The window is null when creation failed.
struct OpenedWindow {
  HWND window = nullptr;
  std::shared_ptr<WindowLog> log;
};
[[nodiscard]] OpenedWindow OpenWindow(WindowSetup setup, HWND owner = nullptr, UINT style = WS_POPUP | WS_VISIBLE);

// The virtual clock, the driver, a temporary skin folder registered as the kit's resource folder,
// and no windows left behind.
class KitTest : public ::testing::Test {
 protected:
  KitTest();
  ~KitTest() override;

  // Writes `layout` as `name` into the skin folder.
  void AddLayout(const std::string& name, const std::string& layout);

  platform::VirtualClock clock_;
  platform::ScopedClock installedClock_{clock_};
  orrin::test::TempDir skinDir_;
  TestDriver driver_{&clock_, std::chrono::seconds{10}};
};

// Runs `body` on a thread of its own; Join waits for it with a real-time watchdog.
class WindowThread {
 public:
  explicit WindowThread(std::function<void()> body);
  ~WindowThread();
  [[nodiscard]] bool Join(std::chrono::milliseconds watchdog = std::chrono::seconds{10});

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orrin::kit::test
