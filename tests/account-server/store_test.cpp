// The SQLite store: created with its schema version, opened again as it was, and a database of an
// older version brought up to date.

#include "ServerTestSupport.h"
#include "Store.h"

namespace orrin::accountserver::test {
namespace {

// Exercises Store against files in a temporary folder. Open creates or upgrades the database and
// raises SchemaVersion from 0 to kSchemaVersion, and Run hands the open connection to a callback
// and returns the callback's result. The migration test builds a version-1 database by hand with
// the raw SQLite API. It checks that opening it adds the accounts table and that a row written
// afterwards survives a reopen.
TEST(StoreTest, CreatesAndReopensTheDatabaseAtTheCurrentSchemaVersion) {
  TempDir dataDir;
  const auto file = dataDir.Path() / "accounts.sqlite";
  std::string error;
  {
    Store store;
    EXPECT_EQ(store.SchemaVersion(), 0);
    ASSERT_TRUE(store.Open(file, error)) << error;
    EXPECT_EQ(store.SchemaVersion(), Store::kSchemaVersion);
  }
  Store reopened;
  ASSERT_TRUE(reopened.Open(file, error)) << error;
  EXPECT_EQ(reopened.SchemaVersion(), Store::kSchemaVersion);
}

TEST(StoreTest, OlderDatabaseIsMigratedKeepingItsRows) {
  TempDir dataDir;
  const auto file = dataDir.Path() / "accounts.sqlite";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> database(raw, sqlite3_close);
    // Only the version table exists, so the later accounts insert works only if Open migrated the
    // schema.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                           "INSERT INTO schema_version (version) VALUES (1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  Store store;
  std::string error;
  ASSERT_TRUE(store.Open(file, error)) << error;
  EXPECT_EQ(store.SchemaVersion(), Store::kSchemaVersion);
  const int accounts = store.Run([](sqlite3* database) {
    return sqlite3_exec(database, "INSERT INTO accounts (created_at) VALUES (0)", nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(accounts, SQLITE_OK);
  Store reopened;
  ASSERT_TRUE(reopened.Open(file, error)) << error;
  EXPECT_EQ(reopened.Run([](sqlite3* database) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT COUNT(*) FROM accounts", -1, &statement, nullptr);
    sqlite3_step(statement);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
  }),
            1);
}

TEST(StoreTest, OpenFailsWhereNoFileCanBeMade) {
  TempDir dataDir;
  Store store;
  std::string error;
  // The parent folder does not exist, so Open fails with a message and the version stays 0.
  EXPECT_FALSE(store.Open(dataDir.Path() / "missing-folder" / "accounts.sqlite", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(store.SchemaVersion(), 0);
}

}  // namespace
}  // namespace orrin::accountserver::test
