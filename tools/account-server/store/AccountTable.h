#pragma once

// The accounts of the database. An account whose deletion time has come is removed, with its
// tokens, codes and orders, by the first look-up after that time, so a deleted account is never
// found again. Thread-safe through the store.

#include "ServerClock.h"
#include "Store.h"
#include "store/Account.h"

#include <optional>
#include <string_view>

namespace orrin::accountserver {

// The unique values an account can be found by, and the bindings that can be attached to it.
enum class AccountKey { Username, Email, Phone, QqOpenId, WeixinOpenId };

struct NewAccount {
  std::string username{};
  PasswordHash password{};
  std::string phone{};
  std::string qqOpenId{};
  std::string weixinOpenId{};
};

// What an attempt to create an account came to.
struct AccountCreation {
  std::optional<Account> account;  // the new account; nullopt when it was not created
  bool valueTaken = false;         // not created because one of its unique values is taken
};

class AccountTable {
 public:
  explicit AccountTable(Store& store) : m_store(store) {}

  // The new account; nullopt when one of its unique values is taken or the database fails.
  [[nodiscard]] std::optional<Account> Create(const NewAccount& account, TimePoint now);
  // The same, telling a unique value taken (also by a request that created it a moment ago) from
  // a failing database.
  [[nodiscard]] AccountCreation TryCreate(const NewAccount& account, TimePoint now);
  [[nodiscard]] std::optional<Account> FindById(int64_t id, TimePoint now);
  [[nodiscard]] std::optional<Account> FindBy(AccountKey key, std::string_view value, TimePoint now);

  // Every Set* is false when the value belongs to another account or the database fails.
  [[nodiscard]] bool SetCredentials(int64_t id, std::string_view username, const PasswordHash& password);
  [[nodiscard]] bool SetPassword(int64_t id, const PasswordHash& password);
  // Attaches an e-mail address, phone number or QQ/WeChat identity (not the account name).
  [[nodiscard]] bool SetBinding(int64_t id, AccountKey key, std::string_view value);
  [[nodiscard]] bool SetRealName(int64_t id, std::string_view realName, std::string_view idNumber);
  [[nodiscard]] bool SetDeleteAt(int64_t id, int64_t deleteAt);

 private:
  Store& m_store;
};

}  // namespace orrin::accountserver
