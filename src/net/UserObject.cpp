/*
 * Copies the user fields of a login-type JSON answer into a UserInfo, passing a default for each
 * field read and clamping the age to a plausible range.
 */
#include "net/UserObject.h"

#include "net/JsonReaders.h"

namespace orrin::net {

void ReadUserObject(const Json::Value& data, UserInfo& user, DeleteTimestamp deleteTimestamp) {
  user.user_id = JsonString(data, "user_id", "");
  user.is_register = JsonInt(data, "is_register", 0) != 0;
  user.user_email = JsonString(data, "user_email", "");
  user.username = JsonString(data, "username", "");
  user.bind = JsonInt(data, "bind", 0) != 0;
  user.bind_qq = JsonInt(data, "bind_qq", 0) != 0;
  user.bind_weixin = JsonInt(data, "bind_weixin", 0) != 0;
  user.bind_phone = JsonInt(data, "bind_phone", 0) != 0;
  // When the caller chooses not to read it, delete_timestamp keeps whatever value the UserInfo
  // already held.
  if (deleteTimestamp == DeleteTimestamp::Read) {
    user.delete_timestamp = JsonInt64(data, "delete_timestamp", 0);
  }
  user.is_verified = JsonBool(data, "realname_info.is_verified", false);
  user.age = PlausibleAge(JsonInt(data, "realname_info.age", 0));
  user.can_play = JsonBool(data, "realname_info.anti_addiction.can_play", false);
}

int32_t PlausibleAge(int32_t age) {
  constexpr int32_t kOldestAge = 150;
  // For example, -3 or 200 becomes 0, while 150 is kept.
  return age < 0 || age > kOldestAge ? 0 : age;
}

}  // namespace orrin::net
