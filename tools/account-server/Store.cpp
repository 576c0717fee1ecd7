#include "Store.h"

namespace orrin::accountserver {
namespace {

constexpr int kBusyTimeoutMs = 5000;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version (version) SELECT 1 "
    "WHERE NOT EXISTS (SELECT 1 FROM schema_version);";

}  // namespace

bool Store::Open(const std::filesystem::path& file, std::string& error) {
  std::lock_guard lock(m_mutex);
  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &database,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  m_database.reset(database);  // sqlite3 hands out a handle even when opening fails
  if (opened != SQLITE_OK) {
    error = "cannot open " + file.string() + ": " + sqlite3_errstr(opened);
    m_database.reset();
    return false;
  }
  sqlite3_busy_timeout(m_database.get(), kBusyTimeoutMs);
  if (!Execute(kCreateSchema, error)) {
    m_database.reset();
    return false;
  }
  return true;
}

int Store::SchemaVersion() const {
  std::lock_guard lock(m_mutex);
  if (!m_database) return 0;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(m_database.get(), "SELECT MAX(version) FROM schema_version", -1, &raw,
                         nullptr) != SQLITE_OK) {
    return 0;
  }
  Statement statement(raw);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
  return sqlite3_column_int(statement.get(), 0);
}

bool Store::Execute(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(m_database.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : "SQLite error";
  sqlite3_free(message);
  return false;
}

}  // namespace orrin::accountserver
