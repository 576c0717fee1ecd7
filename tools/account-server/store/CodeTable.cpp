/*
 * Keeps SMS and e-mail codes in the codes table. Insert writes a row with its creation and expiry
 * times. CountSince counts the rows sent to one address on one channel after a time, across every
 * purpose and account. Check reads only the newest unused row of the full key and then raises that
 * row's attempts or sets its used flag. Older unused rows are never consulted, so a newly sent
 * code makes any earlier one of the same key useless.
 */
#include "store/CodeTable.h"

#include "store/SqlStatement.h"

namespace orrin::accountserver {
namespace {

// One row of codes in the form Check needs; expiresAt is in Unix seconds.
struct StoredCode {
  int64_t id = 0;
  std::string code;
  int64_t expiresAt = 0;
  int64_t attempts = 0;
};

std::optional<StoredCode> NewestUnused(sqlite3* database, const CodeKey& key) {
  // The query uses account_id IS ? rather than = ?, so that a missing accountId, bound as NULL,
  // matches rows whose account is NULL, which = would never do. The highest id counts as the
  // newest.
  SqlStatement query(database,
                     "SELECT id, code, expires_at, attempts FROM codes WHERE channel = ? AND "
                     "address = ? AND purpose = ? AND account_id IS ? AND used = 0 "
                     "ORDER BY id DESC LIMIT 1");
  query.BindText(key.channel).BindText(key.address).BindText(key.purpose).BindIntOrNull(key.accountId);
  if (!query.NextRow()) return std::nullopt;
  return StoredCode{query.ColumnInt(0), query.ColumnText(1), query.ColumnInt(2), query.ColumnInt(3)};
}

// Runs an UPDATE whose only parameter is the row id, and ignores its result.
void Update(sqlite3* database, const char* sql, int64_t id) {
  static_cast<void>(SqlStatement(database, sql).BindInt(id).Run());
}

}  // namespace

bool CodeTable::Insert(const CodeKey& key, std::string_view code, TimePoint now, TimePoint expiresAt) {
  return m_store.Run([&](sqlite3* database) {
    return SqlStatement(database,
                        "INSERT INTO codes (channel, address, purpose, account_id, code, created_at, "
                        "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .BindText(key.channel)
               .BindText(key.address)
               .BindText(key.purpose)
               .BindIntOrNull(key.accountId)
               .BindText(code)
               .BindInt(UnixSeconds(now))
               .BindInt(UnixSeconds(expiresAt))
               .Run() == SQLITE_DONE;
  });
}

// Counts the rows created strictly after since. The result is 0 both when nothing was sent and
// when the query fails.
int CodeTable::CountSince(std::string_view channel, std::string_view address, TimePoint since) {
  return m_store.Run([&](sqlite3* database) {
    SqlStatement query(database, "SELECT COUNT(*) FROM codes WHERE channel = ? AND address = ? AND created_at > ?");
    query.BindText(channel).BindText(address).BindInt(UnixSeconds(since));
    return query.NextRow() ? static_cast<int>(query.ColumnInt(0)) : 0;
  });
}

// The checks run in a fixed order: try limit, then expiry, then the code itself. An exhausted code
// therefore reports TooManyTries even after it has expired. Example with allowedTries 3: attempts
// 0, 1 and 2 reach the comparison; the third wrong code makes attempts 3, and every later call
// returns TooManyTries without comparing.
CodeCheck CodeTable::Check(const CodeKey& key, std::string_view code, TimePoint now, int allowedTries, bool consume) {
  return m_store.Run([&](sqlite3* database) {
    const auto stored = NewestUnused(database, key);
    if (!stored) return CodeCheck::Wrong;
    if (stored->attempts >= allowedTries) return CodeCheck::TooManyTries;
    if (stored->expiresAt <= UnixSeconds(now)) return CodeCheck::Expired;
    if (stored->code != code) {
      Update(database, "UPDATE codes SET attempts = attempts + 1 WHERE id = ?", stored->id);
      return CodeCheck::Wrong;
    }
    // When consume is false the code stays unused and can pass again, still bounded by its expiry
    // and the try limit.
    if (consume) Update(database, "UPDATE codes SET used = 1 WHERE id = ?", stored->id);
    return CodeCheck::Passed;
  });
}

}  // namespace orrin::accountserver
