#pragma once

// The server's SQLite database in its data folder: accounts with their password hashes and
// bindings, login tokens, SMS and e-mail codes, captchas and orders. The schema is brought up to
// date by numbered migrations when the database is opened.
//
// Thread-safe: one connection, used only under m_mutex. Run hands the connection to one piece of
// work at a time, so the statements of one request's step never interleave with another's; the
// tables (store/*Table) do all their SQL inside Run. Slow work (password hashing, RSA) is done
// outside it.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace orrin::accountserver {

class Store {
 public:
  static constexpr int kSchemaVersion = 2;

  // Opens (creating if needed) the database file and brings its schema up to date.
  [[nodiscard]] bool Open(const std::filesystem::path& file, std::string& error);
  // The schema version recorded in the database; 0 when it is not open.
  [[nodiscard]] int SchemaVersion() const;

  // Calls work(sqlite3*) with the connection (null when not open), alone, and returns its result.
  template <typename Work>
  auto Run(Work&& work) {
    std::lock_guard lock(m_mutex);
    return work(m_database.get());
  }

 private:
  struct Closer {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
  };
  [[nodiscard]] bool Execute(const char* sql, std::string& error);
  [[nodiscard]] int ReadVersion() const;
  [[nodiscard]] bool Migrate(std::string& error);

  mutable std::mutex m_mutex;
  std::unique_ptr<sqlite3, Closer> m_database;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
