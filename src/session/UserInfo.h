#pragma once
// The logged-in user's record and the flow the SDK windows serve.

#include <cstdint>

#include "net/UserInfo.h"

namespace orrin::session {

using UserInfo = net::UserInfo;

// Which flow the SDK windows serve; set by the page openers.
enum class SessionMode : int32_t { Login = 0, Downloader = 1, UserPage = 2, PayPage = 3 };

}  // namespace orrin::session
