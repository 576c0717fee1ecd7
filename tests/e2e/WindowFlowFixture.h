#pragma once
// What the tests that drive the login and registration windows through a flow share (and the
// account, downloader and web windows whose fixtures build on this one), on top of the shared
// window fixture (server, skin, virtual clock, driver, listener, statistics): a recording shell for
// the agreement pages, the host's folder, stand-in windows for the kinds these windows lead to, the
// server's public key fetched, and a flow run on a thread of its own the way a page opener runs it.

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/ProgramFolders.h"
#include "platform/Shell.h"
#include "session/UserInfo.h"
#include "support/FlowThread.h"
#include "support/SdkWindowsFixture.h"
#include "support/TempDir.h"
#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WndKindTitle.h"

namespace orrin::ui::e2e {

using namespace std::chrono_literals;

// Remembers every address it is asked to open instead of starting a program.
class RecordingShell final : public platform::IShell {
 public:
  [[nodiscard]] bool OpenUrl(const std::string& address) override;
  [[nodiscard]] std::vector<std::string> Opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;  // guarded by mutex_
};

// RunBackgroundWindow(nullptr, kind, argument) on a flow thread after setting the session's mode,
// as an asynchronous page opener does.
class LoginFlow final : public orrin::test::FlowThread {
 public:
  LoginFlow(session::SessionMode mode, WndKind kind, kit::LPARAM argument = 0);
};

// Registers the downloader's windows and installs its meeting point and the download engine's
// window operations, as the library wires them at start.
void WireDownloaderWindows();
// Registers the web windows and installs the headless page engine and the browser engines' CA
// file, as the library wires them at start.
void WireWebWindows();

// How a login window sets up one of its text fields.
struct FieldSetUp {
  const wchar_t* field;
  const wchar_t* hint;
  int limit;  // 0: none set
  bool wantTab;
};

// An error tip as the user sees it.
struct ShownTip {
  bool visible = false;
  std::wstring text;
  kit::RECT rect{};
};

class WindowFlowTest : public orrin::test::SdkWindowsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a flow showing `kind` first and waits for the window of `className`.
  [[nodiscard]] HWND Open(session::SessionMode mode, WndKind kind, const std::wstring& className,
                          kit::LPARAM argument = 0);
  // Points the API client at a port where nothing listens (every exchange fails), or back at the
  // server. Only while no window is in a server call.
  void UseClosedPort();
  void UseServer();
  // Creates an account on the server before any window runs.
  void CreateAccount(const std::string& account, const std::string& password);
  // Lets the pending tip of `window` appear and reads it.
  [[nodiscard]] ShownTip NextTip(HWND window);
  // Waits until any tip of `window` has gone, so that the next refusal shows again.
  void LetTipGo();
  // Expects the next tip of `window` to say `text` beside `control`.
  void ExpectTipAt(HWND window, const std::wstring& control, const std::wstring& text);
  // Expects no tip to appear for `window`.
  void ExpectNoTip(HWND window);
  // Clicks `button` of `window` while the exchange fails: no answer at all with `dropConnection`,
  // else the server answers `errnoValue` (0: the server's own answer). Expects `text` in a tip at
  // the button, then points the client at the server again.
  void ExpectClickFails(HWND window, const std::wstring& button, bool dropConnection, int errnoValue,
                        const std::wstring& text);
  // Expects each field of `window` as set up: its hint, its limit, the tab key, mouse input and
  // a white background.
  void ExpectFieldsSetUp(HWND window, std::span<const FieldSetUp> fields);
  // Expects the statistics event `action` with result "Success" among those reported.
  void ExpectReported(const std::string& action);
  [[nodiscard]] bool Visible(const std::wstring& className);
  [[nodiscard]] HWND TipOf(HWND window) const;

  RecordingShell shell_;
  std::unique_ptr<platform::ScopedShell> installedShell_;
  // The host executable's folder as the windows see it (the captcha picture is stored there).
  orrin::test::TempDir hostFolder_;
  std::unique_ptr<platform::ScopedHostFolder> installedHostFolder_;
};

}  // namespace orrin::ui::e2e
