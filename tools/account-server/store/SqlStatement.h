#pragma once

// One prepared SQLite statement with its parameters bound in order, then stepped. Every value
// reaches SQL as a bound parameter, never as text spliced into the statement. A statement that
// fails to prepare binds nothing, yields no row and runs with SQLITE_ERROR.
// Not thread-safe: used under the store's lock by the thread that made it.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orrin::accountserver {

class SqlStatement {
 public:
  SqlStatement(sqlite3* database, const char* sql);

  // Each Bind* fills the next parameter ("?"), from the first on.
  SqlStatement& BindInt(int64_t value);
  SqlStatement& BindText(std::string_view value);
  SqlStatement& BindTextOrNull(std::string_view value);  // NULL for the empty text
  SqlStatement& BindBlob(std::string_view bytes);
  SqlStatement& BindIntOrNull(std::optional<int64_t> value);

  // Steps once; true when a row is there to read.
  [[nodiscard]] bool NextRow();
  // Steps to completion: SQLITE_DONE, or SQLite's primary result code of the failure
  // (SQLITE_CONSTRAINT when a unique value is taken).
  [[nodiscard]] int Run();

  [[nodiscard]] int64_t ColumnInt(int column) const;
  [[nodiscard]] std::string ColumnText(int column) const;  // empty for NULL
  [[nodiscard]] std::string ColumnBlob(int column) const;  // empty for NULL

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
  int m_nextParameter = 1;
};

}  // namespace orrin::accountserver
