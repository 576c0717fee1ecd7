/*
 * Provides the downloader windows' shared actions: opening the two fixed pages in the shell,
 * asking before a close, and minimising the whole window set. The shell's result is ignored.
 */
#include "ui/download/DownloaderLinks.h"

#include <string>

#include "kit/MessageApi.h"
#include "kit/MessageBox.h"
#include "kit/WindowMessages.h"
#include "platform/Shell.h"

namespace orrin::ui {

void OpenHomePage() { (void)platform::ActiveShell().OpenUrl(std::string(kHomePageUrl)); }

void OpenServiceChat() { (void)platform::ActiveShell().OpenUrl(std::string(kServiceChatUrl)); }

bool ConfirmDownloaderClose(HWND owner) {
  // Only OK returns true; Cancel or dismissing the box counts as no.
  return kit::MessageBoxW(owner, L"正在下载安装游戏，请确认是否退出", L"提示",
                          kit::MB_OKCANCEL | kit::MB_ICONQUESTION) == kit::IDOK;
}

// The message goes to the background window, so the whole set minimises together.
void MinimiseWindowSet(HWND background) { kit::PostMessageW(background, kit::WM_SYSCOMMAND, kit::SC_MINIMIZE, 0); }

}  // namespace orrin::ui
