// ASCII letter case: only 'A'-'Z' and 'a'-'z' change or compare alike, so protocol names match in
// any case while bytes of UTF-8 text and punctuation stay exactly as they are.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace orrin::platform {
namespace {

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
  struct Case {
    std::string_view text;
    std::string_view lower;
    std::string_view upper;
  };
  static constexpr Case kCases[] = {
      {"", "", ""},
      {"HTTP://Example.COM:8080/", "http://example.com:8080/", "HTTP://EXAMPLE.COM:8080/"},
      {"no_proxy", "no_proxy", "NO_PROXY"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of 'A'-'Z' and 'a'-'z'
      {"Straße Ä\xFF", "straße Ä\xFF", "STRAßE Ä\xFF"},
      {std::string_view("A\0b", 3), std::string_view("a\0b", 3), std::string_view("A\0B", 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ToAsciiLower(c.text), c.lower);
    EXPECT_EQ(ToAsciiUpper(c.text), c.upper);
  }
}

TEST(AsciiCase, ComparesWholeTextsAndPrefixesIgnoringOnlyAsciiCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
    bool aStartsWithB;
  };
  static constexpr Case kCases[] = {
      {"", "", true, true},
      {"Brumvel.EXE", "brumvel.exe", true, true},
      {"brumvel.exe", "brumvel.ex", false, true},
      {"brumvel.ex", "brumvel.exe", false, false},
      {"HTTP://host", "http://", false, true},
      {"https://host", "http://", false, false},
      {"ETag: \"1\"", "etag", false, true},
      {"@", "`", false, false},                // differ by 0x20 but are not letters
      {"\xC3\xA4", "\xC3\x84", false, false},  // "ä" and "Ä" are not ASCII
      {"x", "", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.a, c.b), c.aStartsWithB);
  }
}

}  // namespace
}  // namespace orrin::platform
