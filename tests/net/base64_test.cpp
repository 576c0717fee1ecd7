// Base64 as the token cache and the server key use it: standard alphabet, padding, one line.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/Base64.h"
#include "net/OpensslTool.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

TEST(Base64Test, AgreesWithTheOpensslToolOnEveryByteValue) {
  orrin::test::TempDir dir;
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) {
      bytes += static_cast<char>(value);
    }
  }
  bytes += "xy";  // leaves a padded final quantum
  orrin::test::WriteFile(dir.File("bytes.bin"), bytes);
  ASSERT_TRUE(test::RunOpenssl("base64 -A -in '" + dir.File("bytes.bin") + "' -out '" + dir.File("text.txt") + "'"));
  std::string expected = orrin::test::ReadFile(dir.File("text.txt"));
  while (!expected.empty() && expected.back() == '\n') {
    expected.pop_back();
  }

  EXPECT_EQ(Base64Encode(bytes), expected);
  EXPECT_EQ(Base64Decode(expected), bytes);
}

TEST(Base64Test, RejectsTextOutsideTheSingleLineStandardForm) {
  const char* const texts[] = {
      "Zg=",       // length not a multiple of 4
      "Zg==Zg==",  // padding in the middle
      "Zg=a",      // a letter after the padding
      "Z===",      // three padding characters
      "====",      // nothing but padding
      "Zm9v\n",    // a line break
      " Zm9v",     // a blank
      "Zm-v",      // the URL-safe alphabet
      "Zm9v_w==",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text).has_value());
  }
}

// A last letter whose low bits fall beyond the data ("Zh==" next to the canonical "Zg==") decodes
// to the same bytes: the text does not come back byte for byte, the bytes do.
TEST(Base64Test, StrayBitsBeforeThePaddingDecodeToTheCanonicalBytes) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {{"Zh==", "Zg=="}, {"Zm9=", "Zm8="}, {"E6Ea4dL=", "E6Ea4dI="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> bytes = Base64Decode(c.text);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(Base64Encode(*bytes), c.canonical);
    EXPECT_EQ(Base64Decode(c.canonical), bytes);
  }
}

}  // namespace
}  // namespace orrin::net
