/*
 * Builds the JSON user object from an account and its real-name status. Plain account fields are
 * copied as they are, bindings become 0/1 integers according to which fields are non-empty, and
 * realname_info nests anti_addiction inside it.
 */
#include "UserObject.h"

namespace orrin::accountserver {
namespace {

int Flag(bool set) { return set ? 1 : 0; }

Json::Value RealNameInfo(const RealNameStatus& realName) {
  Json::Value antiAddiction(Json::objectValue);
  antiAddiction["can_play"] = realName.canPlay;
  Json::Value info(Json::objectValue);
  info["is_verified"] = realName.verified;
  info["age"] = realName.age;
  info["anti_addiction"] = std::move(antiAddiction);
  return info;
}

}  // namespace

Json::Value UserObject(const Account& account, bool isRegister, const RealNameStatus& realName) {
  Json::Value user(Json::objectValue);
  user["user_id"] = account.UserId();
  user["is_register"] = Flag(isRegister);
  user["user_email"] = account.email;
  user["username"] = account.username;
  // "bind" is 1 only once the account has a username, so a visitor answers 0 until a name is bound
  // to it.
  user["bind"] = Flag(!account.username.empty());
  user["bind_qq"] = Flag(!account.qqOpenId.empty());
  user["bind_weixin"] = Flag(!account.weixinOpenId.empty());
  user["bind_phone"] = Flag(!account.phone.empty());
  user["delete_timestamp"] = Json::Int64(account.deleteAt);
  user["realname_info"] = RealNameInfo(realName);
  return user;
}

}  // namespace orrin::accountserver
