// The report address: the parameter encoding, the order of its parts, the parameters taken from
// the statistic record, and the form in which it goes on the wire.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/ReportUrl.h"
#include "stats/StatsFetch.h"
#include "support/FixedField.h"

namespace orrin::stats {
namespace {

using orrin::test::PutField;

// One table row: the name SCOPED_TRACE attaches to a failing row, the input value and the expected
// encoding.
struct EncodingCase {
  const char* name;
  std::wstring value;
  std::wstring encoded;
};

TEST(ParamEncoding, OnlyUnifiedIdeographsBecomeEscapes) {
  const std::vector<EncodingCase> cases = {
      {"the example role name", L"\u5317\u4EAC", L"\\u5317\\u4EAC"},
      {"first of the range", L"\u4E00", L"\\u4E00"},
      {"last of the range", L"\u9FFF", L"\\u9FFF"},
      {"just below the range", L"\u4DFF", L"\u4DFF"},
      {"just above the range", L"\uA000", L"\uA000"},
      {"kana and hangul stay", L"\u3042\uAC00", L"\u3042\uAC00"},
      {"outside the basic plane stays", L"\U00020000", L"\U00020000"},
      {"space, ampersand, equals, percent, hash", L"a b&c=d%e#f", L"a b&c=d%e#f"},
      {"mixed text keeps its order", L"\u738B\u8005 v2", L"\\u738B\\u8005 v2"},
      {"empty", L"", L""},
  };
  for (const auto& c : cases) {
    // Each row runs even after an earlier row fails, and any failure names its row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeParamValue(c.value), c.encoded);
  }
}

// The query runs action, actionMsg, sdkversion, mid, mid2, then the parameters in the order given.
// Only parameter values are encoded: the ideograph in the action and the space in actionMsg pass
// through raw.
TEST(ReportUrl, PartsFollowInTheirOrderAndOnlyParamValuesAreEncoded) {
  // Positional fields: base address, action, actionMsg, sdk version, mid, mid2.
  const ReportFields fields{L"https://stats.example/s", L"Open_\u5317", L"a b", L"1.0.0.1126", L"MID", L"mid2"};
  const ReportParams params = {{L"channelid", L"abc"}, {L"rolename", L"\u5317\u4EAC"}};
  EXPECT_EQ(BuildReportUrl(fields, params),
            L"https://stats.example/s?action=Open_\u5317&actionMsg=a b&sdkversion=1.0.0.1126&mid=MID&mid2=mid2"
            L"&channelid=abc&rolename=\\u5317\\u4EAC");
}

TEST(ReportUrl, EdgesOfTheAddress) {
  struct Case {
    const char* name;
    ReportFields fields;
    std::wstring url;
  };
  // The '?' is appended without looking for one already in the base address, so the expected
  // result holds two.
  const std::vector<Case> cases = {
      {"no parameters: the address ends with the mid2 value",
       {L"https://s.example/stats", L"SDK_GetUserInfo", L"Success", L"1.0.0.1126", L"M", L"m2"},
       L"https://s.example/stats?action=SDK_GetUserInfo&actionMsg=Success&sdkversion=1.0.0.1126&mid=M&mid2=m2"},
      {"no machine identifier: both stay empty and the report still has every part",
       {L"https://s.example/stats", L"A_B", L"Success", L"1.0.0.1126", L"", L""},
       L"https://s.example/stats?action=A_B&actionMsg=Success&sdkversion=1.0.0.1126&mid=&mid2="},
      {"a base address that has a query already is used as it is",
       {L"https://s.example/stats?src=sdk", L"A_B", L"0", L"v", L"M", L"m2"},
       L"https://s.example/stats?src=sdk?action=A_B&actionMsg=0&sdkversion=v&mid=M&mid2=m2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty parameter list leaves nothing after the mid2 value, not even a trailing '&'.
    EXPECT_EQ(BuildReportUrl(c.fields, {}), c.url);
  }
}

// Parameters come out in the record's fixed field order, not in the order the fields were set, and
// empty fields are skipped. Values stay raw, with rolename still holding ideographs, because
// encoding happens only in BuildReportUrl.
TEST(StatisticParams, NonEmptyFieldsInRecordOrderUnderTheirOwnNames) {
  SdkStatisticConfig statistic{};
  PutField(statistic.serverid, u"s1");
  PutField(statistic.ip, u"10.0.0.1");
  PutField(statistic.rolename, u"\u5317\u4EAC");
  PutField(statistic.platform, u"pc");
  PutField(statistic.channelid, u"abc");
  PutField(statistic.gameversion, u"2.1");
  const ReportParams expected = {{L"ip", L"10.0.0.1"},     {L"channelid", L"abc"},         {L"platform", L"pc"},
                                 {L"gameversion", L"2.1"}, {L"rolename", L"\u5317\u4EAC"}, {L"serverid", L"s1"}};
  EXPECT_EQ(ParamsFromStatistic(statistic), expected);
}

// All ten fields in their output order: ip, channelid, campaignid, groupid, creativeid, platform,
// gameversion, roleid, rolename, serverid.
TEST(StatisticParams, EveryFieldHasItsKey) {
  SdkStatisticConfig statistic{};
  PutField(statistic.ip, u"1");
  PutField(statistic.channelid, u"2");
  PutField(statistic.campaignid, u"3");
  PutField(statistic.groupid, u"4");
  PutField(statistic.creativeid, u"5");
  PutField(statistic.platform, u"6");
  PutField(statistic.gameversion, u"7");
  PutField(statistic.roleid, u"8");
  PutField(statistic.rolename, u"9");
  PutField(statistic.serverid, u"10");
  const ReportParams expected = {
      {L"ip", L"1"},       {L"channelid", L"2"},   {L"campaignid", L"3"}, {L"groupid", L"4"},  {L"creativeid", L"5"},
      {L"platform", L"6"}, {L"gameversion", L"7"}, {L"roleid", L"8"},     {L"rolename", L"9"}, {L"serverid", L"10"}};
  EXPECT_EQ(ParamsFromStatistic(statistic), expected);
  EXPECT_TRUE(ParamsFromStatistic(SdkStatisticConfig{}).empty()) << "an all-empty record gives no parameter";
}

// Each array is filled to its last element with no terminator. The value is its whole capacity (16
// for gameversion, 36 for roleid), and the reading stops there rather than running into the next
// field.
TEST(StatisticParams, AFieldWithoutTerminatorIsReadOnlyToItsEnd) {
  SdkStatisticConfig statistic{};
  std::fill(std::begin(statistic.gameversion), std::end(statistic.gameversion), u'9');
  std::fill(std::begin(statistic.roleid), std::end(statistic.roleid), u'r');
  const ReportParams params = ParamsFromStatistic(statistic);
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].second, std::wstring(16, L'9'));
  EXPECT_EQ(params[1].second, std::wstring(36, L'r'));
}

// The wide URL becomes UTF-8, and only spaces, '#', control characters and non-ASCII bytes get
// percent escapes. Backslash, '&', '=' and an existing '%' are kept. For example, é is C3 A9 in
// UTF-8, so it becomes %C3%A9. A lone surrogate (0xD800) yields an empty string, so nothing is
// sent.
TEST(WireUrl, OnlyBytesThatCannotStandInARequestAreEscaped) {
  struct Case {
    const char* name;
    std::wstring url;
    std::string wire;
  };
  const std::vector<Case> cases = {
      {"escapes, separators and percent signs stay", L"https://h/s?a=\\u5317&b=c%20d", "https://h/s?a=\\u5317&b=c%20d"},
      {"space", L"https://h/s?r=a b", "https://h/s?r=a%20b"},
      {"a hash would cut the query short", L"https://h/s?r=#1&s=2", "https://h/s?r=%231&s=2"},
      {"characters outside ASCII", L"https://h/s?r=\u00E9\u3042", "https://h/s?r=%C3%A9%E3%81%82"},
      {"control characters", L"https://h/s?r=a\tb\x7F", "https://h/s?r=a%09b%7F"},
      {"text that is not valid Unicode is not sent", std::wstring(L"https://h/s?r=") + static_cast<wchar_t>(0xD800),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWireUrl(c.url), c.wire);
  }
}

}  // namespace
}  // namespace orrin::stats
