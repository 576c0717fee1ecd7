// The library's side of the display module (DisplayModule.h): the host it lends the module (the
// library's own kit and log) and the one load of the module beside the library. Needs none of
// GTK: the library links this, the module brings GTK.

#include <cstdarg>
#include <string>

#include "base/CSdkLogger.h"
#include "kit/BrowserTrust.h"
#include "kit/Control.h"
#include "kit/HeadlessBackend.h"
#include "kit/IBrowserPeer.h"
#include "kit/MessageApi.h"
#include "kit/ModalLoop.h"
#include "kit/ModuleLoader.h"
#include "kit/PaintManager.h"
#include "kit/RichEdit.h"
#include "kit/WindowApi.h"
#include "kit/gtk/DisplayModule.h"

namespace orrin::kit::gtk {

namespace {

// Each call is the kit's own, made on the very class the module named (no virtual dispatch where
// the module called a member function directly).
class LibraryDisplayHost final : public IDisplayHost {
 public:
  // Hands the module the library's single logger instance, so both sides log through the same
  // CSdkLogger.
  base::CSdkLogger& Logger() override { return base::CSdkLogger::Instance(); }
  void Log(base::LogLevel level, std::string_view message) override {
    // The view need not end in a NUL, so the precision of %.*s limits the print to exactly
    // message.size() characters; printf takes that precision as an int, hence the cast.
    SDK_LOG(level, "%.*s", static_cast<int>(message.size()), message.data());
  }

  // Window calls pass their arguments and results unchanged to the kit's free functions of the
  // same name.
  HWND CreateNativeWindow(const WindowCreateParams& params, IWindowProc& proc) override {
    return kit::CreateNativeWindow(params, proc);
  }
  std::string LastWindowError() override { return kit::LastWindowError(); }
  bool DestroyWindow(HWND window) override { return kit::DestroyWindow(window); }
  bool IsWindow(HWND window) override { return kit::IsWindow(window); }
  std::optional<WindowInfo> GetWindowInfo(HWND window) override { return kit::GetWindowInfo(window); }
  bool GetWindowRect(HWND window, RECT* rect) override { return kit::GetWindowRect(window, rect); }
  bool GetClientRect(HWND window, RECT* rect) override { return kit::GetClientRect(window, rect); }
  bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) override {
    return kit::MoveWindow(window, x, y, width, height, repaint);
  }
  bool InvalidateRect(HWND window, const RECT* rect, bool erase) override {
    return kit::InvalidateRect(window, rect, erase);
  }
  LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return kit::DefWindowProcW(window, message, wParam, lParam);
  }
  bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return kit::PostMessageW(window, message, wParam, lParam);
  }
  bool PostTaskToWindowThread(HWND window, std::function<void()> task) override {
    return kit::PostTaskToWindowThread(window, std::move(task));
  }
  UINT_PTR RunModalLoop(HWND window) override { return kit::RunModalLoop(window); }

  PaintManager* GetWindowPaintManager(HWND window) override { return kit::GetWindowPaintManager(window); }
  // Paint-manager calls go straight to the member of the manager the module passes, and they run
  // on the library's side of the boundary.
  void UpdateLayout(PaintManager& manager) override { manager.UpdateLayout(); }
  void SetFocus(PaintManager& manager, Control* control) override { manager.SetFocus(control); }
  void SendNotify(PaintManager& manager, Control* sender, std::wstring_view type, WPARAM wParam,
                  LPARAM lParam) override {
    manager.SendNotify(sender, type, wParam, lParam);
  }
  const FontInfo* GetFontInfo(const PaintManager& manager, int index) override { return manager.GetFontInfo(index); }
  const FontInfo& GetDefaultFont(const PaintManager& manager) override { return manager.GetDefaultFont(); }
  // The qualified name picks Control's own IsVisible even when `control` is of a derived class
  // that overrides it.
  bool IsVisible(const Control& control) override { return control.Control::IsVisible(); }
  bool IsFocused(const Control& control) override { return control.Control::IsFocused(); }
  void TakeEntryText(RichEdit& edit, std::wstring_view text) override { edit.TakeEntryText(text); }
  RichEdit* AsRichEdit(Control& control) override { return kit::AsRichEdit(control); }

  // The answer for `type` is the one the headless backend gives by default.
  int DefaultMessageBoxAnswer(UINT type) override { return HeadlessBackend::DefaultAnswer(type); }
  std::unique_ptr<IBrowserPeer> CreateHeadlessBrowserPeer(Browser& control) override {
    return kit::CreateHeadlessBrowserPeer(control);
  }
  std::string BrowserCaFile() override { return kit::BrowserCaFile(); }
  std::string ModuleFolder() override { return kit::ModuleFolder(); }
  void* OpenModuleEntry(const char* file, const char* entry) override { return kit::OpenModuleEntry(file, entry); }
};

// Finds the module's open entry beside the library and hands it the host. Returns null when the
// file or symbol is missing or the module refuses the version, and windows then stay headless.
IDisplayModule* LoadDisplayModule() {
  // The symbol comes back as void*. Turning it into the DisplayModuleOpen function pointer relies
  // on the platform allowing that conversion, which the language leaves conditionally supported.
  auto* open = reinterpret_cast<DisplayModuleOpen>(OpenModuleEntry(kDisplayModuleFile, kDisplayModuleEntry));
  if (open == nullptr) {
    return nullptr;  // said by OpenModuleEntry
  }
  // A function-local static, built only once an entry was found, that lives until the process
  // exits, so the host the module is given outlives every use the module makes of it.
  static LibraryDisplayHost host;
  // The module answers null unless the version equals kDisplayInterfaceVersion and the host is
  // non-null.
  IDisplayModule* display = open(kDisplayInterfaceVersion, &host);
  if (display == nullptr) {
    SDK_LOG_ERROR("Module %s refused interface version %d", kDisplayModuleFile, kDisplayInterfaceVersion);
    return nullptr;
  }
  SDK_LOG_INFO("Display module loaded from %s%s", kit::ModuleFolder().c_str(), kDisplayModuleFile);
  return display;
}

}  // namespace

// The static is initialised once under the language's thread-safe local-static rule: concurrent
// first callers wait for the one load, and a failed load stays null for the whole process with no
// retry.
IDisplayModule* DisplayModule() {
  static IDisplayModule* const display = LoadDisplayModule();
  return display;
}

}  // namespace orrin::kit::gtk
