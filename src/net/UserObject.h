#pragma once
// The user object that login-type answers carry in "data", read into the session's user record.
// Every field is written, a missing one with its default, so nothing of a previous user remains.

#include <json/value.h>

#include "net/UserInfo.h"

namespace orrin::net {

enum class DeleteTimestamp { Read, Keep };

void ReadUserObject(const Json::Value& data, UserInfo& user, DeleteTimestamp deleteTimestamp);

// The age the server gave, or 0 when it is no person's age (below 0 or above 150): a negative age
// must never reach the host as a huge unsigned number that passes an adult check.
[[nodiscard]] int32_t PlausibleAge(int32_t age);

}  // namespace orrin::net
