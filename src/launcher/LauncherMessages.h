#pragma once
// The launcher's two error messages. Each is always written to standard error and, when a display
// is there (DISPLAY or WAYLAND_DISPLAY set) and zenity is installed, also shown as an error dialog
// that the launcher waits for.

#include <string>

namespace orrin::launcher {

inline constexpr const char* kLoadFailedText = "加载SDK DLL失败";
inline constexpr const char* kInitFailedText = "SDK初始化失败";
inline constexpr const char* kErrorCaption = "错误";

void ShowErrorMessage(const std::string& text, const std::string& caption);

}  // namespace orrin::launcher
