#pragma once
// The launcher's error messages. Each is always written to standard error and, where a display is
// named (DISPLAY or WAYLAND_DISPLAY), also shown as a GTK error dialog that the launcher waits for.
//
// The dialog runs in a process of its own (the launcher's own program started again with
// kMessageBoxVariable set): by the time a message is due, the SDK library may have started GTK on
// a thread of its own in this process, and GTK may be used from one thread only.

#include <string>

namespace orrin::launcher {

inline constexpr const char* kLoadFailedText = "加载SDK DLL失败";
inline constexpr const char* kInitFailedText = "SDK初始化失败";
inline constexpr const char* kErrorCaption = "错误";
// The lock that keeps a second launcher out cannot be made.
inline constexpr const char* kLockFailedText = "启动器无法创建运行锁，请检查临时文件夹的权限";
// The game folder's path is not UTF-8 text, which the SDK cannot name in its records.
inline constexpr const char* kFolderNameText = "游戏文件夹的路径含有无法识别的字符，请将游戏安装到其他文件夹";

// Set in the environment of the launcher started to show one message box; its two arguments are
// the text and the caption.
inline constexpr const char* kMessageBoxVariable = "ORRIN_DOWNLOAD_MESSAGE_BOX";

// Writes "caption: text" to standard error and, with a display, shows the dialog and waits for it.
// `detail` (may be empty) goes to standard error only.
void ShowErrorMessage(const std::string& text, const std::string& caption, const std::string& detail = {});

// The body of the launcher started with kMessageBoxVariable: shows the dialog on this process's
// own GTK and returns the exit code (0 when it was shown and closed).
int RunMessageBox(const char* text, const char* caption);

}  // namespace orrin::launcher
