/*
 * Checks the text helpers. It covers conversions between UTF-8, UTF-16 and wide strings, which
 * give an empty string on a lone surrogate or a truncated sequence. It covers copying into and
 * reading from fixed char16_t fields, which keep to their capacity even without a NUL. It also
 * covers cutting UTF-8 at a byte limit, which drops a whole character rather than part of it.
 */
#include <gtest/gtest.h>

#include "base/Text.h"

namespace orrin::base {
namespace {

TEST(Text, ConversionsRoundTripAndRejectInvalidInput) {
  EXPECT_EQ(Utf16ToUtf8(u"北京 abc"), "北京 abc");
  EXPECT_EQ(Utf8ToUtf16("北京 abc"), u"北京 abc");
  EXPECT_EQ(WideToUtf8(L"😀x"), "😀x");
  EXPECT_EQ(Utf8ToWide("😀x"), L"😀x");
  EXPECT_EQ(Utf16ToUtf8(u"\xD800"), "") << "a lone surrogate is invalid";
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"") << "a truncated sequence is invalid";
  EXPECT_EQ(Utf8ToUtf16(""), u"");
}

TEST(Text, FixedFields) {
  char16_t field[8];
  CopyToFixedField(field, 8, u"abcdefghij", 62);
  EXPECT_EQ(FromFixedField(field, 8), u"abcdefg") << "capacity - 1 units and a NUL";
  CopyToFixedField(field, 8, u"abcdef", 3);
  EXPECT_EQ(FromFixedField(field, 8), u"abc");
  const char16_t unterminated[3] = {u'x', u'y', u'z'};
  EXPECT_EQ(FromFixedField(unterminated, 3), u"xyz") << "never reads past the field";
}

TEST(Text, CutUtf8NeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8("abc", 5), "abc");
  EXPECT_EQ(CutUtf8("ab北", 4), "ab") << "北 takes three bytes";
  EXPECT_EQ(CutUtf8("ab北", 5), "ab北");
}

}  // namespace
}  // namespace orrin::base
