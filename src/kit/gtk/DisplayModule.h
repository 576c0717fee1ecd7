#pragma once
// The meeting point of the library and its display module (libOrrinGtk.so: GTK 3, cairo, pango and
// the display backend), which the library loads beside itself when windows are first to be shown on
// a display, so that loading the library maps none of GTK and a game whose windows stay headless
// never loads it at all.
//
// The module hides every symbol but its entry (kDisplayModuleEntry). The backend in it is built
// from the kit's own sources, and every kit function it calls by name reaches the library's kit
// through the host it is handed when it is opened (IDisplayHost): the windows, their messages and
// paint managers, the log. A program linked with the display backend itself (LinkedDisplay.cpp) uses
// the same IDisplayModule without a host. Both sides are built from the same sources by the same
// compiler, and the entry refuses a host of another interface version.
//
// Threading: the host may be called from any thread, as the kit functions it stands for may.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/CSdkLogger.h"
#include "kit/FontInfo.h"
#include "kit/IBackend.h"
#include "kit/WindowApi.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {
class Browser;
class Control;
class IBrowserPeer;
class IWindowProc;
class PaintManager;
class RichEdit;
}  // namespace orrin::kit

namespace orrin::kit::gtk {

inline constexpr int kDisplayInterfaceVersion = 1;
inline constexpr const char* kDisplayModuleFile = "libOrrinGtk.so";
inline constexpr const char* kDisplayModuleEntry = "OrrinDisplayOpen";

// The kit as the display module reaches it: each method does what the kit function of the same
// name does (WindowApi.h, MessageApi.h, ModalLoop.h, PaintManager.h, Control.h, ModuleLoader.h).
// Member functions take their object first and are called on exactly that class's definition.
class IDisplayHost {
 public:
  virtual ~IDisplayHost() = default;

  // The library's log: its switch is read directly, its lines are written through Log.
  [[nodiscard]] virtual base::CSdkLogger& Logger() = 0;
  virtual void Log(base::LogLevel level, std::string_view message) = 0;

  [[nodiscard]] virtual HWND CreateNativeWindow(const WindowCreateParams& params, IWindowProc& proc) = 0;
  [[nodiscard]] virtual std::string LastWindowError() = 0;
  virtual bool DestroyWindow(HWND window) = 0;
  [[nodiscard]] virtual bool IsWindow(HWND window) = 0;
  [[nodiscard]] virtual std::optional<WindowInfo> GetWindowInfo(HWND window) = 0;
  virtual bool GetWindowRect(HWND window, RECT* rect) = 0;
  virtual bool GetClientRect(HWND window, RECT* rect) = 0;
  virtual bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) = 0;
  virtual bool InvalidateRect(HWND window, const RECT* rect, bool erase) = 0;
  virtual LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  [[nodiscard]] virtual bool PostTaskToWindowThread(HWND window, std::function<void()> task) = 0;
  virtual UINT_PTR RunModalLoop(HWND window) = 0;

  [[nodiscard]] virtual PaintManager* GetWindowPaintManager(HWND window) = 0;
  virtual void UpdateLayout(PaintManager& manager) = 0;
  virtual void SetFocus(PaintManager& manager, Control* control) = 0;
  virtual void SendNotify(PaintManager& manager, Control* sender, std::wstring_view type, WPARAM wParam,
                          LPARAM lParam) = 0;
  [[nodiscard]] virtual const FontInfo* GetFontInfo(const PaintManager& manager, int index) = 0;
  [[nodiscard]] virtual const FontInfo& GetDefaultFont(const PaintManager& manager) = 0;
  [[nodiscard]] virtual bool IsVisible(const Control& control) = 0;
  [[nodiscard]] virtual bool IsFocused(const Control& control) = 0;
  virtual void TakeEntryText(RichEdit& edit, std::wstring_view text) = 0;
  [[nodiscard]] virtual RichEdit* AsRichEdit(Control& control) = 0;

  [[nodiscard]] virtual int DefaultMessageBoxAnswer(UINT type) = 0;
  [[nodiscard]] virtual std::unique_ptr<IBrowserPeer> CreateHeadlessBrowserPeer(Browser& control) = 0;
  [[nodiscard]] virtual std::string BrowserCaFile() = 0;
  [[nodiscard]] virtual std::string ModuleFolder() = 0;
  [[nodiscard]] virtual void* OpenModuleEntry(const char* file, const char* entry) = 0;
};

// The display as the library sees it; lives as long as the process.
class IDisplayModule {
 public:
  virtual ~IDisplayModule() = default;
  // The display backend; null when no display can be opened here.
  [[nodiscard]] virtual std::unique_ptr<IBackend> CreateBackend() = 0;
  // Opens the display and gets `fonts` ready for the first paint; false when no display opens.
  virtual bool WarmUp(std::span<const FontInfo> fonts) = 0;
};

// The module's entry: the display, or null when `version` is not the module's interface version.
// `host` must outlive the module.
using DisplayModuleOpen = IDisplayModule* (*)(int version, IDisplayHost* host);

// The display this program shows its windows on: the module beside the library, loaded on the first
// call, or the backend linked into the program. Null when the module cannot be loaded (said once in
// an ERROR log line); windows then stay headless. Any thread.
[[nodiscard]] IDisplayModule* DisplayModule();

}  // namespace orrin::kit::gtk
