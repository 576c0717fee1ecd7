// The typed JSON readers and their path syntax.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "net/JsonReaders.h"

namespace orrin::net {
namespace {

constexpr char kAnswer[] = R"({
  "errno": 0, "quoted_zero": "0", "zero_real": 0.0, "one_and_a_half": 1.5, "thousand": 1e3,
  "int_max": 2147483647, "int_min": -2147483648, "above_int": 2147483648, "below_int": -2147483649,
  "uint_max": 4294967295,
  "int64_max": 9223372036854775807, "int64_min": -9223372036854775808, "above_int64": 9223372036854775808,
  "huge_real": 1e300, "timestamp_real": 1700000000.0, "plus_real": 2.9, "minus_real": -2.9,
  "yes": true, "no": false, "one": 1, "zero": 0, "nothing": null,
  "text": "abc", "digits": "17", "padded": "  42abc", "negative_text": "-8", "empty_text": "",
  "too_big_text": "99999999999", "name": "张三",
  "realname_info": {"is_verified": true, "age": 17, "anti_addiction": {"can_play": false}},
  "holidays": [{"date": "2024-10-01"}, {"date": "2024-10-02"}, {"date": "2024-10-03"}],
  "matrix": [[1, 2], [3, 4]],
  "empty_list": []
})";

const Json::Value& Answer() {
  static const Json::Value root = [] {
    Json::Value parsed;
    EXPECT_TRUE(JsonParse(kAnswer, parsed));
    return parsed;
  }();
  return root;
}

constexpr int32_t kFallback = 99;

TEST(JsonReadersTest, JsonIntTakesIntegralNumbersWithin32Bits) {
  struct Case {
    const char* path;
    int32_t expected;
  };
  const Case cases[] = {
      {"errno", 0},
      {"quoted_zero", kFallback},  // a string is not a number
      {"zero_real", 0},
      {"one_and_a_half", kFallback},
      {"thousand", 1000},
      {"int_max", std::numeric_limits<int32_t>::max()},
      {"int_min", std::numeric_limits<int32_t>::min()},
      {"above_int", kFallback},
      {"below_int", kFallback},
      {"uint_max", kFallback},
      {"yes", kFallback},
      {"nothing", kFallback},
      {"missing", kFallback},
      {"realname_info.age", 17},
      {"matrix[1][0]", 3},
      {"", kFallback},  // the root object itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonInt(Answer(), c.path, kFallback), c.expected);
  }
}

TEST(JsonReadersTest, JsonInt64TakesIntegralNumbersWithin64Bits) {
  struct Case {
    const char* path;
    int64_t expected;
  };
  const Case cases[] = {
      {"int64_max", std::numeric_limits<int64_t>::max()},
      {"int64_min", std::numeric_limits<int64_t>::min()},
      {"above_int64", kFallback},
      {"above_int", 2147483648},
      {"timestamp_real", 1700000000},
      {"huge_real", kFallback},
      {"one_and_a_half", kFallback},
      {"quoted_zero", kFallback},
      {"yes", kFallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonInt64(Answer(), c.path, kFallback), c.expected);
  }
}

TEST(JsonReadersTest, JsonBoolTakesBooleansOnly) {
  struct Case {
    const char* path;
    bool fallback;
    bool expected;
  };
  const Case cases[] = {
      {"yes", false, true},
      {"no", true, false},
      {"one", false, false},  // 1 is not a boolean
      {"zero", true, true},
      {"digits", true, true},
      {"realname_info.is_verified", false, true},
      {"realname_info.anti_addiction.can_play", true, false},
      {"realname_info.can_play", true, true},  // the flag lies inside anti_addiction, not beside it
      {"nothing", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonBool(Answer(), c.path, c.fallback), c.expected);
  }
}

TEST(JsonReadersTest, JsonStringTakesStringsOnlyAndJsonTextConvertsScalars) {
  struct Case {
    const char* path;
    const char* string;
    const char* text;
  };
  const Case cases[] = {
      {"text", "abc", "abc"},
      {"name", "张三", "张三"},
      {"empty_text", "", ""},
      {"digits", "17", "17"},
      {"one", "-", "1"},  // a numeric user id is not a string
      {"int_min", "-", "-2147483648"},
      {"uint_max", "-", "4294967295"},
      {"above_int64", "-", "9223372036854775808"},
      {"one_and_a_half", "-", "1.5"},
      {"yes", "-", "true"},
      {"no", "-", "false"},
      {"nothing", "-", "-"},
      {"realname_info", "-", "-"},
      {"holidays", "-", "-"},
      {"missing", "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonString(Answer(), c.path, "-"), c.string);
    EXPECT_EQ(JsonText(Answer(), c.path, "-"), c.text);
  }
}

// Text taken from an answer goes on into C strings, where a NUL character would cut it short
// without a trace ("ab\u0000cd" as a user id would become "ab"); such a string reads as empty, not
// as the fallback and not as the part before the NUL.
TEST(JsonReadersTest, StringsHoldingANulCharacterReadAsEmpty) {
  Json::Value root;
  ASSERT_TRUE(JsonParse(R"({"user_id": "ab\u0000cd", "nul_first": "\u0000cd", "nul_last": "ab\u0000",
                            "nul_only": "\u0000", "plain": "abcd"})",
                        root));
  struct Case {
    const char* path;
    const char* expected;  // by JsonString and JsonText alike
  };
  const Case cases[] = {
      {"user_id", ""}, {"nul_first", ""}, {"nul_last", ""}, {"nul_only", ""}, {"plain", "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonString(root, c.path, "-"), c.expected);
    EXPECT_EQ(JsonText(root, c.path, "-"), c.expected);
  }
}

TEST(JsonReadersTest, JsonIntLooseReadsNumbersBooleansAndDecimalText) {
  struct Case {
    const char* path;
    int32_t expected;
  };
  const Case cases[] = {
      {"digits", 17},
      {"padded", 42},  // atol: leading blanks, digits up to the first other character
      {"negative_text", -8},
      {"text", 0},  // atol: no digits
      {"empty_text", 0},
      {"too_big_text", kFallback},
      {"one", 1},
      {"plus_real", 2},
      {"minus_real", -2},
      {"yes", 1},
      {"no", 0},
      {"above_int", kFallback},
      {"huge_real", kFallback},
      {"nothing", kFallback},
      {"realname_info", kFallback},
      {"missing", kFallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonIntLoose(Answer(), c.path, kFallback), c.expected);
  }
}

TEST(JsonReadersTest, JsonArraySizeCountsArraysOnly) {
  struct Case {
    const char* path;
    size_t expected;
  };
  const Case cases[] = {
      {"holidays", 3}, {"empty_list", 0}, {"matrix[0]", 2}, {"realname_info", 0}, {"text", 0}, {"missing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonArraySize(Answer(), c.path), c.expected);
  }
}

TEST(JsonReadersTest, JsonValueCopiesWhatThePathNames) {
  const Json::Value antiAddiction = JsonValue(Answer(), "realname_info.anti_addiction");
  EXPECT_FALSE(JsonBool(antiAddiction, "can_play", true));
  EXPECT_TRUE(JsonValue(Answer(), "missing").isNull());
  EXPECT_EQ(JsonValue(Answer(), ""), Answer());
  EXPECT_EQ(JsonInt(JsonValue(Answer(), "realname_info.age"), "", kFallback), 17);
}

TEST(JsonReadersTest, PathSyntax) {
  struct Case {
    const char* name;
    std::string path;
    const char* expected;
  };
  const Case cases[] = {
      {"first element", "holidays[0].date", "2024-10-01"},
      {"last element", "holidays[2].date", "2024-10-03"},
      {"index at the end", "holidays[3].date", "-"},
      {"negative index", "holidays[-1].date", "-"},
      {"index not a number", "holidays[x].date", "-"},
      {"index too large for any array", "holidays[4294967296].date", "-"},
      {"empty index", "holidays[].date", "-"},
      {"bracket not closed", "holidays[1", "-"},
      {"text after the index", "holidays[1]x.date", "-"},
      {"index on an object", "realname_info[0]", "-"},
      {"member of an array", "holidays.date", "-"},
      {"member inside null", "nothing.date", "-"},
      {"member inside a string", "text.length", "-"},
      {"leading dot", ".text", "-"},
      {"trailing dot", "text.", "-"},
      {"empty segment", "realname_info..age", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonString(Answer(), c.path, "-"), c.expected);
  }
}

TEST(JsonReadersTest, PathsLongerThan255CharactersGiveTheFallback) {
  const std::string longest(255, 'a');
  const std::string tooLong(256, 'b');
  Json::Value root;
  ASSERT_TRUE(JsonParse("{\"" + longest + "\": 5, \"" + tooLong + "\": 6}", root));

  EXPECT_EQ(JsonInt(root, longest, kFallback), 5);
  EXPECT_EQ(JsonInt(root, tooLong, kFallback), kFallback);
}

TEST(JsonReadersTest, RootArrayIsReadByIndex) {
  Json::Value root;
  ASSERT_TRUE(JsonParse("[10, 20]", root));
  EXPECT_EQ(JsonInt(root, "[1]", kFallback), 20);
  EXPECT_EQ(JsonArraySize(root, ""), 2u);
}

TEST(JsonReadersTest, JsonParseAcceptsObjectsAndArraysOnly) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"object", R"({"errno": 0})", true},
      {"array", "[1, 2]", true},
      {"plain number", "42", false},
      {"string", R"("ok")", false},
      {"null", "null", false},
      {"boolean", "true", false},
      {"error page", "<html><body>502 Bad Gateway</body></html>", false},
      {"empty", "", false},
      {"cut short", R"({"errno": 0, "data": {)", false},
      {"nested too deeply", std::string(100000, '[') + std::string(100000, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value root(Json::objectValue);
    root["errno"] = 7;  // whatever a failed parse leaves must not be read

    EXPECT_EQ(JsonParse(c.text, root), c.parses);
    if (!c.parses) {
      EXPECT_TRUE(root.isNull());
      EXPECT_EQ(JsonInt(root, "errno", 1), 1);
    }
  }
}

}  // namespace
}  // namespace orrin::net
