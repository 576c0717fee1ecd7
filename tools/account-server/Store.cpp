/*
 * Opens one SQLite connection and brings its schema up to date before any work runs on it. Open
 * creates the file if needed, turns on foreign keys, runs kCreateSchema and then Migrate, which
 * applies each pending migration in its own transaction. Any failure closes the connection again.
 * Public methods take m_mutex; ReadVersion, Migrate and Execute expect the caller to hold it
 * already.
 */
#include "Store.h"

#include "store/SqlStatement.h"

#include <array>

namespace orrin::accountserver {
namespace {

// While another connection locks the file, statements retry for up to five seconds before failing
// with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// This can run on every open: the table is created only if absent, and a row is inserted only into
// an empty table. A new file therefore starts at version 1 with exactly one version row.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version (version) SELECT 1 "
    "WHERE NOT EXISTS (SELECT 1 FROM schema_version);";

// Migration n brings the schema from version n - 1 to n; index 0 is version 2.
// Absent values are NULL, so that the UNIQUE columns hold any number of unbound accounts.
constexpr std::array<const char*, 1> kMigrations = {
    "CREATE TABLE accounts ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  username TEXT UNIQUE,"
    "  password_digest BLOB, password_salt BLOB, password_iterations INTEGER,"
    "  email TEXT UNIQUE, phone TEXT UNIQUE, qq_openid TEXT UNIQUE, weixin_openid TEXT UNIQUE,"
    "  real_name TEXT, id_number TEXT,"
    "  delete_at INTEGER NOT NULL DEFAULT 0,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE tokens ("
    "  token TEXT PRIMARY KEY,"
    "  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    "  expires_at INTEGER NOT NULL);"
    "CREATE INDEX tokens_by_account ON tokens(account_id);"
    "CREATE TABLE codes ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  channel TEXT NOT NULL, address TEXT NOT NULL, purpose TEXT NOT NULL,"
    "  account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,"
    "  code TEXT NOT NULL,"
    "  created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,"
    "  attempts INTEGER NOT NULL DEFAULT 0, used INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX codes_by_address ON codes(channel, address, purpose, id);"
    "CREATE INDEX codes_by_account ON codes(account_id);"
    "CREATE TABLE captchas ("
    "  captcha_key TEXT PRIMARY KEY, answer TEXT NOT NULL, expires_at INTEGER NOT NULL);"
    "CREATE TABLE orders ("
    "  order_no TEXT PRIMARY KEY,"
    "  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    "  cp_orderid TEXT NOT NULL UNIQUE,"
    "  role_id TEXT NOT NULL, role_name TEXT NOT NULL, product_id TEXT NOT NULL,"
    "  price_fen INTEGER NOT NULL, method TEXT,"
    "  created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,"
    "  paid_at INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX orders_by_account ON orders(account_id, paid_at);",
};

}  // namespace

bool Store::Open(const std::filesystem::path& file, std::string& error) {
  std::lock_guard lock(m_mutex);
  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  m_database.reset(database);  // sqlite3 hands out a handle even when opening fails
  if (opened != SQLITE_OK) {
    error = "cannot open " + file.string() + ": " + sqlite3_errstr(opened);
    // The handle sqlite3 gave back on failure still has to be closed, which the Closer does.
    m_database.reset();
    return false;
  }
  sqlite3_busy_timeout(m_database.get(), kBusyTimeoutMs);
  // Deleting an account removes its tokens, codes and orders with it.
  if (!Execute("PRAGMA foreign_keys = ON;", error) || !Execute(kCreateSchema, error) || !Migrate(error)) {
    // Closing here leaves the store not open after any failed step, never half set up.
    m_database.reset();
    return false;
  }
  return true;
}

int Store::SchemaVersion() const {
  std::lock_guard lock(m_mutex);
  return ReadVersion();
}

int Store::ReadVersion() const {
  SqlStatement statement(m_database.get(), "SELECT MAX(version) FROM schema_version");
  return statement.NextRow() ? static_cast<int>(statement.ColumnInt(0)) : 0;
}

bool Store::Migrate(std::string& error) {
  // Example: a new database at version 1 runs only version 2, which is kMigrations[0]. A database
  // already at kSchemaVersion skips the loop.
  for (int version = ReadVersion() + 1; version <= kSchemaVersion; ++version) {
    // IMMEDIATE takes the write lock at once, so a migration and its version number are committed
    // together or not at all.
    if (!Execute("BEGIN IMMEDIATE;", error)) return false;
    const bool migrated =
        Execute(kMigrations[static_cast<size_t>(version - 2)], error) &&
        SqlStatement(m_database.get(), "UPDATE schema_version SET version = ?").BindInt(version).Run() == SQLITE_DONE;
    // ROLLBACK reports into a throwaway string, so the first error is the one returned.
    std::string ignored;
    if (!migrated || !Execute("COMMIT;", error)) {
      // A failed UPDATE sets no message through Execute, so error can still be empty here.
      if (error.empty()) error = "cannot record schema version " + std::to_string(version);
      static_cast<void>(Execute("ROLLBACK;", ignored));
      return false;
    }
  }
  return true;
}

bool Store::Execute(const char* sql, std::string& error) {
  char* message = nullptr;
  // sqlite3_exec runs every statement in sql in turn, stopping at the first error.
  if (sqlite3_exec(m_database.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : "SQLite error";
  // The message is allocated by SQLite and must be freed with sqlite3_free; a null message is
  // harmless.
  sqlite3_free(message);
  return false;
}

}  // namespace orrin::accountserver
