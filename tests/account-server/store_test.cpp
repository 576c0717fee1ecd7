// The SQLite store: created with its schema version, and opened again as it was.

#include "ServerTestSupport.h"
#include "Store.h"

namespace orrin::accountserver::test {
namespace {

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

TEST(StoreTest, OpenFailsWhereNoFileCanBeMade) {
  TempDir dataDir;
  Store store;
  std::string error;
  EXPECT_FALSE(store.Open(dataDir.Path() / "missing-folder" / "accounts.sqlite", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(store.SchemaVersion(), 0);
}

}  // namespace
}  // namespace orrin::accountserver::test
