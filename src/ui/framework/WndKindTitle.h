#pragma once
// The title of a child window: the name of its kind ("NormalLogin", "PhoneLogin", ...). The
// deletion countdown dialog, the payment window and the download progress page have an empty
// title, as does any value that is not a kind.

#include <string_view>

#include "ui/framework/WndKind.h"

namespace orrin::ui {

using ui::WndKind;

[[nodiscard]] std::wstring_view WndKindTitle(WndKind kind);

// Whether `kind` is one of the eighteen kinds (1 to 18).
[[nodiscard]] bool IsWndKind(WndKind kind);

}  // namespace orrin::ui
