#pragma once

// The user object that login, registration and /account/info answer with in "data": the account
// fields, its bindings as 0/1 integers, the pending deletion time, and "realname_info" holding
// "is_verified", "age" and, inside it, "anti_addiction" with "can_play".

#include "AntiAddiction.h"
#include "store/Account.h"

#include <json/value.h>

namespace orrin::accountserver {

// isRegister: the account was created by the request being answered.
[[nodiscard]] Json::Value UserObject(const Account& account, bool isRegister, const RealNameStatus& realName);

}  // namespace orrin::accountserver
