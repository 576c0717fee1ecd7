#pragma once
// The four page openers behind OpenLoginPage, OpenDownloaderLoginPage, OpenUserPage and
// OpenPayPage. Each logs its line, reports its event and runs its page body either on the calling
// thread (returning the body's result) or on a detached worker thread (returning 0 at once).
// A flow's windows live on the thread that runs its body.

#include "OrrinGameSDK.h"

namespace orrin::sdk {

// Returned when an asynchronous opener cannot start its worker thread.
inline constexpr int kPageThreadFailed = -1;

int OpenLoginPageFlow(HWND host, bool async);
int OpenDownloaderPageFlow(HWND host, bool async);
int OpenUserPageFlow(HWND host, bool async);
int OpenPayPageFlow(HWND host, const SdkPayOrder* order, bool async);

}  // namespace orrin::sdk
