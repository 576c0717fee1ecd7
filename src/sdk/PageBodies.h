#pragma once
// What each page opener runs once its frame has logged and reported: set the session's mode and
// run the page's flow of windows. Each returns when the flow's windows are gone.

#include <memory>

#include "OrrinGameSDK.h"

namespace orrin::sdk {

int RunLoginPage(HWND host);
int RunDownloaderPage(HWND host);
int RunUserPage(HWND host);
int RunPayPage(HWND host, std::unique_ptr<SdkPayOrder> order);

}  // namespace orrin::sdk
