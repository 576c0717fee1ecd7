/*
 * Prints a window's one-line view only when it is new or differs from the view last printed for
 * that handle. A view is the class name plus the shown texts of the window's controls. PrintAll
 * forgets every stored view, so its pass prints everything.
 */
#include "WindowPrinter.h"

#include <cstdio>

#include "base/Text.h"

namespace orrin::demo {

namespace {

std::wstring ShownText(const kit::ControlState& control) {
  // Hidden or empty controls add nothing to the view.
  if (!control.visible || control.text.empty()) {
    return {};
  }
  if (control.password) {
    // One asterisk per character, so the length of a typed password still shows.
    return std::wstring(control.text.size(), L'*');
  }
  return control.text;
}

}  // namespace

std::wstring WindowPrinter::ViewOf(HWND window, const kit::WindowInfo& info) {
  // A login window might read: window "Login" | Account | ***.
  std::wstring view = L"window \"" + info.className + L"\"";
  for (const auto& control : driver_.ReadTree(window)) {
    const std::wstring text = ShownText(control);
    if (!text.empty()) {
      view += L" | " + text;
    }
  }
  return view;
}

void WindowPrinter::PrintChanges() {
  std::map<HWND, std::wstring> current;
  for (HWND window : kit::EnumerateWindows()) {
    const auto info = kit::GetWindowInfo(window);
    if (!info || !info->visible) {
      continue;
    }
    std::wstring view = ViewOf(window, *info);
    const auto before = printed_.find(window);
    if (before == printed_.end() || before->second != view) {
      std::printf("autopilot: %s\n", base::WideToUtf8(view).c_str());
    }
    current.emplace(window, std::move(view));
  }
  // Windows now gone or hidden drop out, so one that reappears is printed again even if unchanged.
  printed_ = std::move(current);
  std::fflush(stdout);
}

void WindowPrinter::PrintAll() {
  printed_.clear();
  PrintChanges();
}

}  // namespace orrin::demo
