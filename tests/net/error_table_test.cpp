// The texts the windows show for the server's error numbers.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "net/ErrorCodeTable.h"

namespace orrin::net {
namespace {

// Walks the whole table once: a failed insert into the set means a code appears a second time, and
// each entry must carry some text. The size check then pins the count at 43, so adding or dropping
// an entry means changing that number too.
TEST(ErrorCodeTableTest, HoldsFortyThreeDistinctCodes) {
  const auto entries = ErrorCodeTable();
  std::set<int32_t> codes;
  for (const ErrorCodeEntry& entry : entries) {
    EXPECT_TRUE(codes.insert(entry.code).second) << "code " << entry.code << " appears twice";
    EXPECT_FALSE(entry.text.empty()) << "code " << entry.code;
  }
  EXPECT_EQ(entries.size(), 43u);
}

TEST(ErrorCodeTableTest, KnownCodesGiveTheirTexts) {
  struct Case {
    int32_t code;
    std::wstring text;
  };
  const Case cases[] = {
      {0, L"成功"},
      {1, L"失败"},           // also what an answer without JSON or without an integer errno reads as
      {3100, L"账号未登录"},  // token expired
      {8100, L"需要图片验证码"},
      {2300, L"渠道注册-绑定账号-准备绑定的账号已存在"},
      {4100, L"新旧密码相同,不允许修改密码"},
      {8400, L"参数格式错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Both lookups must agree on a code that is in the table; FindErrorCodeText's result is
    // compared with a wstring here, and for an unknown code it holds no value at all (see the last
    // test).
    EXPECT_EQ(ErrorCodeText(c.code), c.text);
    EXPECT_EQ(FindErrorCodeText(c.code), c.text);
  }
}

TEST(ErrorCodeTableTest, SeparatorsAreAsciiCharacters) {
  for (const ErrorCodeEntry& entry : ErrorCodeTable()) {
    SCOPED_TRACE(entry.code);
    // Each entry's text is searched for these four full-width or dash characters; a hit in any
    // entry fails with that entry's code in the trace.
    for (const wchar_t fullWidth : {L'，', L'－', L'—', L'–'}) {
      EXPECT_EQ(entry.text.find(fullWidth), std::wstring_view::npos);
    }
  }
}

TEST(ErrorCodeTableTest, UnknownCodesNameTheirNumber) {
  struct Case {
    int32_t code;
    std::wstring text;
  };
  const Case cases[] = {
      {3601, L"未知错误（错误码 3601）"},  // no family matching: 3601 is not 3600
      {9999, L"未知错误（错误码 9999）"},
      {-1, L"未知错误（错误码 -1）"},
      {std::numeric_limits<int32_t>::min(), L"未知错误（错误码 -2147483648）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // An unknown code is absent from FindErrorCodeText, while ErrorCodeText falls back to a text
    // that embeds the number in decimal, sign included, even for the int32 minimum.
    EXPECT_FALSE(FindErrorCodeText(c.code).has_value());
    EXPECT_EQ(ErrorCodeText(c.code), c.text);
  }
}

}  // namespace
}  // namespace orrin::net
