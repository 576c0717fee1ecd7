#pragma once

// The server's SQLite database in its data folder. For now it holds only the schema version; the
// account tables join it with the endpoints that need them, each as a numbered migration.
// Thread-safe: one connection, used under m_mutex.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace orrin::accountserver {

class Store {
 public:
  static constexpr int kSchemaVersion = 1;

  // Opens (creating if needed) the database file and brings its schema up to date.
  [[nodiscard]] bool Open(const std::filesystem::path& file, std::string& error);
  // The schema version recorded in the database; 0 when it is not open.
  [[nodiscard]] int SchemaVersion() const;

 private:
  struct Closer {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
  };
  [[nodiscard]] bool Execute(const char* sql, std::string& error);

  mutable std::mutex m_mutex;
  std::unique_ptr<sqlite3, Closer> m_database;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
