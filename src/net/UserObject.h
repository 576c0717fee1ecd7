#pragma once
// The user object that login-type answers carry in "data", read into the session's user record.
// Every field is written, a missing one with its default, so nothing of a previous user remains.

#include <json/value.h>

#include "session/UserInfo.h"

namespace orrin::net {

enum class DeleteTimestamp { Read, Keep };

void ReadUserObject(const Json::Value& data, session::UserInfo& user, DeleteTimestamp deleteTimestamp);

}  // namespace orrin::net
