#pragma once

// One account as the database holds it. Empty texts stand for values that are absent.

#include "PasswordHasher.h"

#include <cstdint>
#include <string>

namespace orrin::accountserver {

struct Account {
  int64_t id = 0;
  std::string username;  // the account name attached to it; empty for visitor, phone, QQ, WeChat
  PasswordHash password;
  std::string email;
  std::string phone;
  std::string qqOpenId;
  std::string weixinOpenId;
  std::string realName;  // with idNumber, set once real-name verification passed
  std::string idNumber;
  int64_t deleteAt = 0;  // seconds since 1970 when a requested deletion takes effect; 0: none

  // The "user_id" the client sees.
  [[nodiscard]] std::string UserId() const { return std::to_string(id); }
};

}  // namespace orrin::accountserver
