#pragma once
// The launcher frame's two links and the close question both downloader windows ask.

#include <string_view>

#include "kit/WindowTypes.h"

namespace orrin::ui {

// The maker's home page, and the customer-service chat page with its fixed query.
inline constexpr std::string_view kHomePageUrl = "https://www.orrin.example/";
inline constexpr std::string_view kServiceChatUrl =
    "https://chat.orrin.example/widget/standalone.html?eid=4f1c2a9be07d4c3f8a6b5d2e1f0c9b8a&subSource=sub_source_14";

void OpenHomePage();
void OpenServiceChat();
// "正在下载安装游戏，请确认是否退出" with OK and Cancel; true for OK.
[[nodiscard]] bool ConfirmDownloaderClose(HWND owner);
// Minimises the downloader's window set.
void MinimiseWindowSet(HWND background);

}  // namespace orrin::ui
