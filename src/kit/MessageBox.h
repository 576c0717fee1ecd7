#pragma once
// Message boxes: a text, a caption, buttons (MB_OK, MB_OKCANCEL, ...) and an icon (MB_ICONERROR,
// MB_ICONQUESTION, ...), answered with the ID* value of the chosen button. The backend shows
// them; the headless backend answers from its queue of answers (HeadlessBackend.h), so a box
// never blocks a test. Any thread.

#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::kit {

int MessageBoxW(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type);

}  // namespace orrin::kit
