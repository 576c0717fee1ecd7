#pragma once

// Login tokens: each belongs to one account and is valid until its expiry. Expired tokens are
// swept when a new one is issued. Thread-safe through the store.

#include "ServerClock.h"
#include "Store.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orrin::accountserver {

class TokenTable {
 public:
  explicit TokenTable(Store& store) : m_store(store) {}

  [[nodiscard]] bool Issue(std::string_view token, int64_t accountId, TimePoint expiresAt, TimePoint now);
  // The account of a token that is known and not expired at now; nullopt otherwise.
  [[nodiscard]] std::optional<int64_t> AccountOf(std::string_view token, TimePoint now);
  // Moves the expiry of a valid token.
  [[nodiscard]] bool Renew(std::string_view token, TimePoint expiresAt);

 private:
  Store& m_store;
};

}  // namespace orrin::accountserver
