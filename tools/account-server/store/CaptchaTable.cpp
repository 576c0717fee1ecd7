/*
 * Stores picture captchas in the captchas table, taking the database from the store's Run on each
 * call. Create first sweeps the rows already expired at now and then inserts the new key.
 * ReplaceAnswer swaps the answer of a live key. Take checks an answer against the live row and
 * deletes the key only on a match, so a wrong answer leaves the key usable until its expiry.
 * Expiries compare with now in whole Unix seconds, and a row is live only while expires_at is
 * strictly after now.
 */
#include "store/CaptchaTable.h"

#include "store/SqlStatement.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace orrin::accountserver {
namespace {

// Passing both ends to std::equal makes texts of unequal length false before any character is
// compared. Letters compare upper-cased, so "ab3k" matches "AB3K". The cast to unsigned char keeps
// bytes above 127 within the range toupper accepts.
bool SameIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

// Gives the answer of a key whose expiry is still ahead. It is nullopt for an unknown key and also
// for a key expiring exactly at now.
std::optional<std::string> LiveAnswer(sqlite3* database, std::string_view key, TimePoint now) {
  SqlStatement query(database, "SELECT answer FROM captchas WHERE captcha_key = ? AND expires_at > ?");
  query.BindText(key).BindInt(UnixSeconds(now));
  if (!query.NextRow()) return std::nullopt;
  return query.ColumnText(0);
}

}  // namespace

bool CaptchaTable::Create(std::string_view key, std::string_view answer, TimePoint now, TimePoint expiresAt) {
  return m_store.Run([&](sqlite3* database) {
    // The sweep's result is ignored, so a failing sweep does not hold back the insert.
    static_cast<void>(
        SqlStatement(database, "DELETE FROM captchas WHERE expires_at <= ?").BindInt(UnixSeconds(now)).Run());
    return SqlStatement(database, "INSERT INTO captchas (captcha_key, answer, expires_at) VALUES (?, ?, ?)")
               .BindText(key)
               .BindText(answer)
               .BindInt(UnixSeconds(expiresAt))
               .Run() == SQLITE_DONE;
  });
}

bool CaptchaTable::ReplaceAnswer(std::string_view key, std::string_view answer, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    SqlStatement update(database, "UPDATE captchas SET answer = ? WHERE captcha_key = ? AND expires_at > ?");
    update.BindText(answer).BindText(key).BindInt(UnixSeconds(now));
    // An UPDATE that matches nothing still finishes with SQLITE_DONE, so sqlite3_changes is what
    // tells a live key from an unknown or expired one.
    return update.Run() == SQLITE_DONE && sqlite3_changes(database) == 1;
  });
}

CaptchaCheck CaptchaTable::Take(std::string_view key, std::string_view answer, TimePoint now) {
  return m_store.Run([&](sqlite3* database) {
    const auto expected = LiveAnswer(database, key, now);
    if (!expected) return CaptchaCheck::Unknown;
    if (!SameIgnoringCase(*expected, answer)) return CaptchaCheck::Wrong;
    // Only a matching answer reaches this delete, which makes any later Take for the key return
    // Unknown.
    static_cast<void>(SqlStatement(database, "DELETE FROM captchas WHERE captcha_key = ?").BindText(key).Run());
    return CaptchaCheck::Passed;
  });
}

}  // namespace orrin::accountserver
