/*
 * Keeps login tokens in the tokens table. Issue first deletes every token expired at now and then
 * inserts the new one. AccountOf yields the account only while the token's expiry is strictly
 * after now. Renew overwrites a token's expiry by its text.
 */
#include "store/TokenTable.h"

#include "store/SqlStatement.h"

namespace orrin::accountserver {

bool TokenTable::Issue(std::string_view token, int64_t accountId, TimePoint expiresAt, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    static_cast<void>(
        SqlStatement(database, "DELETE FROM tokens WHERE expires_at <= ?").BindInt(UnixSeconds(now)).Run());
    return SqlStatement(database, "INSERT INTO tokens (token, account_id, expires_at) VALUES (?, ?, ?)")
               .BindText(token)
               .BindInt(accountId)
               .BindInt(UnixSeconds(expiresAt))
               .Run() == SQLITE_DONE;
  });
}

std::optional<int64_t> TokenTable::AccountOf(std::string_view token, TimePoint now) {
  return m_store.Run([&](sqlite3* database) -> std::optional<int64_t> {
    SqlStatement query(database, "SELECT account_id FROM tokens WHERE token = ? AND expires_at > ?");
    query.BindText(token).BindInt(UnixSeconds(now));
    if (!query.NextRow()) return std::nullopt;
    return query.ColumnInt(0);
  });
}

// The update matches by token text alone. Its result tells only whether the statement finished,
// not how many rows changed, so an unknown token still yields true.
bool TokenTable::Renew(std::string_view token, TimePoint expiresAt) {
  return m_store.Run([&](sqlite3* database) {
    return SqlStatement(database, "UPDATE tokens SET expires_at = ? WHERE token = ?")
               .BindInt(UnixSeconds(expiresAt))
               .BindText(token)
               .Run() == SQLITE_DONE;
  });
}

}  // namespace orrin::accountserver
