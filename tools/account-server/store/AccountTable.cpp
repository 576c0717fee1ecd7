/*
 * Reads and writes rows of the accounts table in SQLite, each operation running inside
 * m_store.Run, which hands its lambda the database handle. Every lookup first deletes the accounts
 * whose requested deletion time has passed, so a deletion takes effect at the next lookup rather
 * than on a timer. All selects share one column list that ReadAccount reads by position. The
 * setters report success whenever their UPDATE runs to SQLITE_DONE, including when no row has the
 * given id.
 */
#include "store/AccountTable.h"

#include "store/SqlStatement.h"

#include <array>

namespace orrin::accountserver {
namespace {

// The column order here must match the indices in ReadAccount; a macro lets literal concatenation
// build the constexpr query texts below.
#define ORRIN_ACCOUNT_SELECT                                                                 \
  "SELECT id, username, password_digest, password_salt, password_iterations, email, phone, " \
  "qq_openid, weixin_openid, real_name, id_number, delete_at FROM accounts "

// Indexed by AccountKey.
constexpr std::array<const char*, 5> kFindBy = {
    ORRIN_ACCOUNT_SELECT "WHERE username = ?", ORRIN_ACCOUNT_SELECT "WHERE email = ?",
    ORRIN_ACCOUNT_SELECT "WHERE phone = ?", ORRIN_ACCOUNT_SELECT "WHERE qq_openid = ?",
    ORRIN_ACCOUNT_SELECT "WHERE weixin_openid = ?"};
constexpr const char* kFindById = ORRIN_ACCOUNT_SELECT "WHERE id = ?";

#undef ORRIN_ACCOUNT_SELECT

// Indexed by AccountKey; the account name is set with its password instead.
constexpr std::array<const char*, 5> kSetBinding = {
    nullptr, "UPDATE accounts SET email = ? WHERE id = ?", "UPDATE accounts SET phone = ? WHERE id = ?",
    "UPDATE accounts SET qq_openid = ? WHERE id = ?", "UPDATE accounts SET weixin_openid = ? WHERE id = ?"};

// Positions follow ORRIN_ACCOUNT_SELECT: 0 is id and 11 is delete_at; adding a column means
// changing both places.
Account ReadAccount(const SqlStatement& row) {
  Account account;
  account.id = row.ColumnInt(0);
  account.username = row.ColumnText(1);
  account.password.digest = row.ColumnBlob(2);
  account.password.salt = row.ColumnBlob(3);
  account.password.iterations = static_cast<int>(row.ColumnInt(4));
  account.email = row.ColumnText(5);
  account.phone = row.ColumnText(6);
  account.qqOpenId = row.ColumnText(7);
  account.weixinOpenId = row.ColumnText(8);
  account.realName = row.ColumnText(9);
  account.idNumber = row.ColumnText(10);
  account.deleteAt = row.ColumnInt(11);
  return account;
}

// delete_at 0 means no deletion is pending and is never purged; with delete_at 1000 the row goes
// once now reaches 1000 seconds, not only after it. The statement's result is discarded.
void PurgeDueDeletions(sqlite3* database, TimePoint now) {
  static_cast<void>(SqlStatement(database, "DELETE FROM accounts WHERE delete_at > 0 AND delete_at <= ?")
                        .BindInt(UnixSeconds(now))
                        .Run());
}

// Only the first row is read; a query with no rows yields nullopt.
std::optional<Account> FindOne(SqlStatement& query) {
  if (!query.NextRow()) return std::nullopt;
  return ReadAccount(query);
}

bool Updated(SqlStatement& update) { return update.Run() == SQLITE_DONE; }

}  // namespace

// Drops the constraint flag of TryCreate, for callers that only need the account or its absence.
std::optional<Account> AccountTable::Create(const NewAccount& account, TimePoint now) {
  return TryCreate(account, now).account;
}

// Email, real name, identity number and delete_at are left unset here and are filled in later by
// the setters.
AccountCreation AccountTable::TryCreate(const NewAccount& account, TimePoint now) {
  return m_store.Run([&](sqlite3* database) -> AccountCreation {
    SqlStatement insert(database,
                        "INSERT INTO accounts (username, password_digest, password_salt, "
                        "password_iterations, phone, qq_openid, weixin_openid, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.BindTextOrNull(account.username);
    if (account.password.Empty()) {
      // Three NULLs keep the remaining binds aligned with the eight placeholders when there is no
      // password.
      insert.BindIntOrNull(std::nullopt).BindIntOrNull(std::nullopt).BindIntOrNull(std::nullopt);
    } else {
      insert.BindBlob(account.password.digest).BindBlob(account.password.salt).BindInt(account.password.iterations);
    }
    insert.BindTextOrNull(account.phone)
        .BindTextOrNull(account.qqOpenId)
        .BindTextOrNull(account.weixinOpenId)
        .BindInt(UnixSeconds(now));
    const int inserted = insert.Run();
    // The flag is true only when SQLite reports a constraint violation, so callers can tell that
    // apart from other failures.
    if (inserted != SQLITE_DONE) return AccountCreation{std::nullopt, inserted == SQLITE_CONSTRAINT};
    SqlStatement query(database, kFindById);
    // The new row is read back by the connection's last inserted rowid, without purging due
    // deletions first.
    query.BindInt(sqlite3_last_insert_rowid(database));
    return AccountCreation{FindOne(query), false};
  });
}

std::optional<Account> AccountTable::FindById(int64_t id, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    PurgeDueDeletions(database, now);
    SqlStatement query(database, kFindById);
    query.BindInt(id);
    return FindOne(query);
  });
}

std::optional<Account> AccountTable::FindBy(AccountKey key, std::string_view value, TimePoint now) {
  // An empty value never matches, so accounts whose field is absent are never found by it; the
  // database is not touched.
  if (value.empty()) return std::nullopt;
  return m_store.Run([&](sqlite3* database) {
    PurgeDueDeletions(database, now);
    // The cast relies on kFindBy following the order of AccountKey.
    SqlStatement query(database, kFindBy[static_cast<size_t>(key)]);
    query.BindText(value);
    return FindOne(query);
  });
}

bool AccountTable::SetCredentials(int64_t id, std::string_view username, const PasswordHash& password) {
  return m_store.Run([&](sqlite3* database) {
    return Updated(SqlStatement(database,
                                "UPDATE accounts SET username = ?, password_digest = ?, "
                                "password_salt = ?, password_iterations = ? WHERE id = ?")
                       .BindText(username)
                       .BindBlob(password.digest)
                       .BindBlob(password.salt)
                       .BindInt(password.iterations)
                       .BindInt(id));
  });
}

bool AccountTable::SetPassword(int64_t id, const PasswordHash& password) {
  return m_store.Run([&](sqlite3* database) {
    return Updated(SqlStatement(database,
                                "UPDATE accounts SET password_digest = ?, password_salt = ?, "
                                "password_iterations = ? WHERE id = ?")
                       .BindBlob(password.digest)
                       .BindBlob(password.salt)
                       .BindInt(password.iterations)
                       .BindInt(id));
  });
}

bool AccountTable::SetBinding(int64_t id, AccountKey key, std::string_view value) {
  const char* sql = kSetBinding[static_cast<size_t>(key)];
  // The account name has no entry in kSetBinding, so binding it returns false; SetCredentials sets
  // it together with a password.
  if (sql == nullptr) return false;
  return m_store.Run(
      [&](sqlite3* database) { return Updated(SqlStatement(database, sql).BindText(value).BindInt(id)); });
}

bool AccountTable::SetRealName(int64_t id, std::string_view realName, std::string_view idNumber) {
  return m_store.Run([&](sqlite3* database) {
    return Updated(SqlStatement(database, "UPDATE accounts SET real_name = ?, id_number = ? WHERE id = ?")
                       .BindText(realName)
                       .BindText(idNumber)
                       .BindInt(id));
  });
}

// Setting 0 cancels a pending deletion, since PurgeDueDeletions skips rows whose delete_at is 0.
bool AccountTable::SetDeleteAt(int64_t id, int64_t deleteAt) {
  return m_store.Run([&](sqlite3* database) {
    return Updated(
        SqlStatement(database, "UPDATE accounts SET delete_at = ? WHERE id = ?").BindInt(deleteAt).BindInt(id));
  });
}

}  // namespace orrin::accountserver
