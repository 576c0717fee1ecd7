#pragma once
// The address of one statistics report:
//
//   <base URL>?action=<action>&actionMsg=<actionMsg>&sdkversion=<version>&mid=<mid>&mid2=<mid2>
//   followed by "&<key>=<encoded value>" for each statistic parameter, in list order.
//
// The base URL, action, actionMsg, version and both identifiers go in exactly as they are. A
// parameter value has each character from U+4E00 to U+9FFF written as "\u" and four upper-case
// hexadecimal digits; every other character is kept as it is (no percent-encoding), which is the
// form the statistics endpoint reads.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrrinGameSDK.h"

namespace orrin::stats {

// (query key, value) pairs in the order they are sent.
using ReportParams = std::vector<std::pair<std::wstring, std::wstring>>;

struct ReportFields {
  std::wstring_view baseUrl;
  std::wstring_view action;
  std::wstring_view actionMsg;
  std::wstring_view version;
  std::wstring_view mid;
  std::wstring_view mid2;
};

// The non-empty fields of the statistic record, each under its own name as the key, in the
// record's order: ip, channelid, campaignid, groupid, creativeid, platform, gameversion, roleid,
// rolename, serverid.
[[nodiscard]] ReportParams ParamsFromStatistic(const SdkStatisticConfig& statistic);
// A parameter value with its CJK unified ideographs written as "\uXXXX".
[[nodiscard]] std::wstring EncodeParamValue(std::wstring_view value);
[[nodiscard]] std::wstring BuildReportUrl(const ReportFields& fields, const ReportParams& params);

}  // namespace orrin::stats
