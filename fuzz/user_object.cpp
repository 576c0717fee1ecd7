// Login-type answers of the account server and the web login pages' results as the user-object
// reader turns them into the session's user record: the whole text is the answer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "net/JsonReaders.h"
#include "net/UserObject.h"

namespace {

void Read(const Json::Value& data, orrin::net::DeleteTimestamp deleteTimestamp) {
  orrin::net::UserInfo user;
  user.delete_timestamp = 42;
  orrin::net::ReadUserObject(data, user, deleteTimestamp);
  // No age outside a person's reaches the host, whatever the answer says.
  ORRIN_FUZZ_CHECK(user.age >= 0 && user.age <= 150);
  ORRIN_FUZZ_CHECK(deleteTimestamp == orrin::net::DeleteTimestamp::Read || user.delete_timestamp == 42);
  ORRIN_FUZZ_CHECK(user.user_id.find('\0') == std::string::npos);
  ORRIN_FUZZ_CHECK(user.username.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  (void)orrin::net::JsonParse(std::string(reinterpret_cast<const char*>(data), size), root);
  // The API client reads the answer's "data"; the web login result is the object itself.
  Read(orrin::net::JsonValue(root, "data"), orrin::net::DeleteTimestamp::Read);
  Read(root, orrin::net::DeleteTimestamp::Keep);
  return 0;
}
