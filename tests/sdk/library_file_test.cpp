// What the built library file carries: no private key of any kind, so copying the library gives
// no one the means to read another player's token cache.

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace {

TEST(LibraryFileTest, HoldsNoPemPrivateKey) {
  const std::string bytes = orrin::test::ReadFile(ORRIN_SDK_LIBRARY);
  ASSERT_GT(bytes.size(), 100000u) << "the library file was read";
  for (const char* marker : {"PRIVATE KEY", "-----BEGIN RSA", "MIICXAIBAAKBgQ", "MIICWwIBAAKBgQ"}) {
    SCOPED_TRACE(marker);
    EXPECT_EQ(bytes.find(marker), std::string::npos);
  }
}

}  // namespace
