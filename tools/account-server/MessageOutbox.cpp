#include "MessageOutbox.h"

#include <iostream>

namespace orrin::accountserver {

void MessageOutbox::Send(OutboxMessage message) {
  std::lock_guard lock(m_mutex);
  // Under the lock, so lines of concurrent requests never interleave.
  std::cout << "outbox: " << message.channel << " to " << message.address << " (" << message.purpose << "): code "
            << message.code << std::endl;
  m_messages.push_back(std::move(message));
}

std::vector<OutboxMessage> MessageOutbox::All() const {
  std::lock_guard lock(m_mutex);
  return m_messages;
}

}  // namespace orrin::accountserver
