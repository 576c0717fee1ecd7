#pragma once
// The user's fields as the account server names them: what login-type answers carry, and what
// the session keeps of the logged-in user.

#include <cstdint>
#include <string>

namespace orrin::net {

struct UserInfo {
  std::string user_id;
  std::string username;
  std::string user_email;
  bool is_register = false;
  bool bind = false;
  bool bind_qq = false;
  bool bind_weixin = false;
  bool bind_phone = false;
  bool is_verified = false;      // real-name check done
  int32_t age = 0;               // from the real-name record, 0 when absent
  bool can_play = false;         // the anti-addiction verdict
  int64_t delete_timestamp = 0;  // seconds since 1970 when a requested deletion takes effect, 0 when none
};

}  // namespace orrin::net
