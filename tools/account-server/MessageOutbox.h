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
  std::string channel;  // "sms" or "email"
  std::string address;  // the phone number or the e-mail address
  std::string purpose;  // "login" (SMS), "bind" or "forget" (e-mail)
  std::string code;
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
