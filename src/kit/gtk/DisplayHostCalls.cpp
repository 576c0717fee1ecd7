// The display module's own definitions of the kit and log functions its backend calls by name:
// each hands the call to the library's kit through the host the module was opened with
// (DisplayModule.h). Compiled into the module only; a program linked with the backend gets the
// kit's real functions instead. The module's entry installs the host before anything here runs.

#include <cstdarg>
#include <cstdio>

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
#include "kit/gtk/DisplayHostCalls.h"

namespace orrin::kit::gtk {

namespace {
IDisplayHost* g_host = nullptr;  // set once by the entry, before the library gets the module
}  // namespace

void UseDisplayHost(IDisplayHost& host) { g_host = &host; }

}  // namespace orrin::kit::gtk

namespace {
orrin::kit::gtk::IDisplayHost& Host() { return *orrin::kit::gtk::g_host; }
}  // namespace

namespace orrin::base {

CSdkLogger& CSdkLogger::Instance() { return Host().Logger(); }

void CSdkLogger::Log(LogLevel level, const char* format, ...) {
  char message[2048];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Host().Log(level, length < 0 ? std::string_view() : std::string_view(message));
}

}  // namespace orrin::base

namespace orrin::kit {

HWND CreateNativeWindow(const WindowCreateParams& params, IWindowProc& proc) {
  return Host().CreateNativeWindow(params, proc);
}
std::string LastWindowError() { return Host().LastWindowError(); }
bool DestroyWindow(HWND window) { return Host().DestroyWindow(window); }
bool IsWindow(HWND window) { return Host().IsWindow(window); }
std::optional<WindowInfo> GetWindowInfo(HWND window) { return Host().GetWindowInfo(window); }
bool GetWindowRect(HWND window, RECT* rect) { return Host().GetWindowRect(window, rect); }
bool GetClientRect(HWND window, RECT* rect) { return Host().GetClientRect(window, rect); }
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) {
  return Host().MoveWindow(window, x, y, width, height, repaint);
}
bool InvalidateRect(HWND window, const RECT* rect, bool erase) { return Host().InvalidateRect(window, rect, erase); }
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Host().DefWindowProcW(window, message, wParam, lParam);
}
bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Host().PostMessageW(window, message, wParam, lParam);
}
bool PostTaskToWindowThread(HWND window, std::function<void()> task) {
  return Host().PostTaskToWindowThread(window, std::move(task));
}
UINT_PTR RunModalLoop(HWND window) { return Host().RunModalLoop(window); }

PaintManager* GetWindowPaintManager(HWND window) { return Host().GetWindowPaintManager(window); }
void PaintManager::UpdateLayout() { Host().UpdateLayout(*this); }
void PaintManager::SetFocus(Control* control) { Host().SetFocus(*this, control); }
void PaintManager::SendNotify(Control* sender, std::wstring_view type, WPARAM wParam, LPARAM lParam) {
  Host().SendNotify(*this, sender, type, wParam, lParam);
}
const FontInfo* PaintManager::GetFontInfo(int index) const { return Host().GetFontInfo(*this, index); }
const FontInfo& PaintManager::GetDefaultFont() const { return Host().GetDefaultFont(*this); }
bool Control::IsVisible() const { return Host().IsVisible(*this); }
bool Control::IsFocused() const { return Host().IsFocused(*this); }
void RichEdit::TakeEntryText(std::wstring_view text) { Host().TakeEntryText(*this, text); }
RichEdit* AsRichEdit(Control& control) { return Host().AsRichEdit(control); }

int HeadlessBackend::DefaultAnswer(UINT type) { return Host().DefaultMessageBoxAnswer(type); }
std::unique_ptr<IBrowserPeer> CreateHeadlessBrowserPeer(Browser& control) {
  return Host().CreateHeadlessBrowserPeer(control);
}
std::string BrowserCaFile() { return Host().BrowserCaFile(); }
std::string ModuleFolder() { return Host().ModuleFolder(); }
void* OpenModuleEntry(const char* file, const char* entry) { return Host().OpenModuleEntry(file, entry); }

}  // namespace orrin::kit
