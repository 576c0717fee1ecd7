#pragma once
// What a control tells its window: a type word ("click", "windowinit", ...) and the sender. The
// paint manager delivers it synchronously to every registered INotify, on the window's thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::kit {

class Control;

// The notification types the kit's controls send.
inline constexpr std::wstring_view kNotifyWindowInit = L"windowinit";        // once, after the first layout
inline constexpr std::wstring_view kNotifyClick = L"click";                  // a button or option was clicked
inline constexpr std::wstring_view kNotifySelectChanged = L"selectchanged";  // an option changed state
inline constexpr std::wstring_view kNotifyTextChanged = L"textchanged";      // typing changed an edit
inline constexpr std::wstring_view kNotifyReturn = L"return";                // Enter in a single-line edit
inline constexpr std::wstring_view kNotifySetFocus = L"setfocus";
inline constexpr std::wstring_view kNotifyKillFocus = L"killfocus";

struct Notification {
  std::wstring sType;
  Control* pSender = nullptr;  // the root control for "windowinit"
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int64_t timestamp = 0;  // active clock, milliseconds
  POINT ptMouse{};        // last mouse position in the window, client coordinates

  // The sender's name, empty without a sender.
  [[nodiscard]] const std::wstring& SenderName() const;
};

class INotify {
 public:
  virtual void Notify(Notification& notification) = 0;

 protected:
  ~INotify() = default;
};

}  // namespace orrin::kit
