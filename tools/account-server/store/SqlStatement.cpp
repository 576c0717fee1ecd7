/*
 * Wraps one sqlite3_stmt in a unique_ptr whose deleter finalizes it. Every Bind* advances
 * m_nextParameter even when preparation failed, so a chain of binds keeps its positions and simply
 * does nothing without a statement. NextRow and Run then report no row and SQLITE_ERROR.
 */
#include "store/SqlStatement.h"

namespace orrin::accountserver {

SqlStatement::SqlStatement(sqlite3* database, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  // A null database or a failed prepare leaves m_statement empty. The -1 lets SQLite read sql up
  // to its terminating zero.
  if (database != nullptr && sqlite3_prepare_v2(database, sql, -1, &raw, nullptr) == SQLITE_OK) {
    m_statement.reset(raw);
  }
}

SqlStatement& SqlStatement::BindInt(int64_t value) {
  if (m_statement) sqlite3_bind_int64(m_statement.get(), m_nextParameter, value);
  ++m_nextParameter;
  return *this;
}

SqlStatement& SqlStatement::BindText(std::string_view value) {
  if (m_statement) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the string_view's data need not live
    // until the statement is stepped.
    sqlite3_bind_text64(m_statement.get(), m_nextParameter, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  ++m_nextParameter;
  return *this;
}

SqlStatement& SqlStatement::BindTextOrNull(std::string_view value) {
  // Non-empty text goes through BindText, which advances the parameter itself; only the empty text
  // binds NULL here.
  if (!value.empty()) return BindText(value);
  if (m_statement) sqlite3_bind_null(m_statement.get(), m_nextParameter);
  ++m_nextParameter;
  return *this;
}

SqlStatement& SqlStatement::BindBlob(std::string_view bytes) {
  if (m_statement) {
    sqlite3_bind_blob64(m_statement.get(), m_nextParameter, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
  ++m_nextParameter;
  return *this;
}

SqlStatement& SqlStatement::BindIntOrNull(std::optional<int64_t> value) {
  if (value) return BindInt(*value);
  if (m_statement) sqlite3_bind_null(m_statement.get(), m_nextParameter);
  ++m_nextParameter;
  return *this;
}

bool SqlStatement::NextRow() { return m_statement && sqlite3_step(m_statement.get()) == SQLITE_ROW; }

int SqlStatement::Run() {
  if (!m_statement) return SQLITE_ERROR;
  int result = SQLITE_ROW;
  while (result == SQLITE_ROW) result = sqlite3_step(m_statement.get());
  // An extended result code keeps its primary code in the low byte, so the mask turns, for
  // example, SQLITE_CONSTRAINT_UNIQUE into SQLITE_CONSTRAINT.
  return result & 0xFF;
}

// Reads the current row, so the value means something only after NextRow returned true.
int64_t SqlStatement::ColumnInt(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

std::string SqlStatement::ColumnText(int column) const {
  const auto* text = sqlite3_column_text(m_statement.get(), column);
  if (text == nullptr) return {};
  // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so text that
  // contains zero bytes is kept whole.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), column)));
}

std::string SqlStatement::ColumnBlob(int column) const {
  const void* bytes = sqlite3_column_blob(m_statement.get(), column);
  if (bytes == nullptr) return {};
  return std::string(static_cast<const char*>(bytes),
                     static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), column)));
}

}  // namespace orrin::accountserver
