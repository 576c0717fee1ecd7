#pragma once

// The server's stand-in for sending SMS and e-mail: every code "sent" is kept here, in order, for
// tests to read, and written to the server's standard output as one line, which is how a person
// trying the demo reads it. Thread-safe: pool threads send while a test reads.

#include "ServerClock.h"

#include <mutex>
#include <string>
#include <vector>

namespace orrin::accountserver {

struct OutboxMessage {
  std::string channel;  // "sms", "email", or "qq" / "wechat" (a web login page's result)
  std::string address;  // the phone number, the e-mail address, or the QQ / WeChat identity
  std::string purpose;  // "login" (SMS, web login), "bind" (e-mail, web login) or "forget" (e-mail)
  std::string code;     // the code; for a web login page the JSON text it hands to LoginFinish
  TimePoint sentAt;
};

class MessageOutbox {
 public:
  void Send(OutboxMessage message);
  [[nodiscard]] std::vector<OutboxMessage> All() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<OutboxMessage> m_messages;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
