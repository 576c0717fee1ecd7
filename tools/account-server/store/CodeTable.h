#pragma once

// Codes sent by SMS or e-mail. A code is identified by its channel, address and purpose and, for
// codes that only one account may use, that account; only the newest unused code of such a key
// counts. A code is valid until its expiry, survives a limited number of wrong tries, and is used
// up by the step that completes with it. Thread-safe through the store.

#include "ServerClock.h"
#include "Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrin::accountserver {

struct CodeKey {
  std::string channel;  // "sms" or "email"
  std::string address;
  std::string purpose;               // "login", "bind" or "forget"
  std::optional<int64_t> accountId;  // the only account that may use the code; none for SMS login
};

enum class CodeCheck { Passed, Wrong, Expired, TooManyTries };

class CodeTable {
 public:
  explicit CodeTable(Store& store) : m_store(store) {}

  [[nodiscard]] bool Insert(const CodeKey& key, std::string_view code, TimePoint now, TimePoint expiresAt);
  // How many codes went to the address on the channel since the given time.
  [[nodiscard]] int CountSince(std::string_view channel, std::string_view address, TimePoint since);
  // Checks code against the newest unused code of key (Wrong when there is none). A wrong code
  // counts a try; a passing one is used up when consume is set.
  [[nodiscard]] CodeCheck Check(const CodeKey& key, std::string_view code, TimePoint now, int allowedTries,
                                bool consume);

 private:
  Store& m_store;
};

}  // namespace orrin::accountserver
