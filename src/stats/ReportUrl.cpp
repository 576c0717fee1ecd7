/*
 * Builds the address of a statistics report. The fixed fields are appended as they are, and then
 * each statistic parameter follows in list order, with its CJK ideographs escaped.
 */
#include "stats/ReportUrl.h"

#include <array>

#include "base/Text.h"

namespace orrin::stats {

namespace {

constexpr wchar_t kFirstEncoded = 0x4E00;
constexpr wchar_t kLastEncoded = 0x9FFF;
constexpr const wchar_t* kUpperHex = L"0123456789ABCDEF";

template <size_t N>
void AddField(ReportParams& params, const wchar_t* key, const char16_t (&field)[N]) {
  // The fixed-size UTF-16 field is converted to a wide string; a field that comes out empty adds
  // no key.
  std::wstring value = base::Utf16ToWide(base::FromFixedField(field));
  if (!value.empty()) {
    params.emplace_back(key, std::move(value));
  }
}

void AppendEscape(std::wstring& out, wchar_t character) {
  const auto code = static_cast<unsigned>(character);
  out += L"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.push_back(kUpperHex[(code >> shift) & 0xFu]);
  }
}

}  // namespace

ReportParams ParamsFromStatistic(const SdkStatisticConfig& statistic) {
  ReportParams params;
  AddField(params, L"ip", statistic.ip);
  AddField(params, L"channelid", statistic.channelid);
  AddField(params, L"campaignid", statistic.campaignid);
  AddField(params, L"groupid", statistic.groupid);
  AddField(params, L"creativeid", statistic.creativeid);
  AddField(params, L"platform", statistic.platform);
  AddField(params, L"gameversion", statistic.gameversion);
  AddField(params, L"roleid", statistic.roleid);
  AddField(params, L"rolename", statistic.rolename);
  AddField(params, L"serverid", statistic.serverid);
  return params;
}

std::wstring EncodeParamValue(std::wstring_view value) {
  std::wstring encoded;
  // The reserve is only a lower bound, because each escaped character grows from one character to
  // six.
  encoded.reserve(value.size());
  for (const wchar_t character : value) {
    // Only U+4E00 through U+9FFF are escaped; for example, 'a' and U+3042 pass through unchanged.
    if (character >= kFirstEncoded && character <= kLastEncoded) {
      AppendEscape(encoded, character);
    } else {
      encoded.push_back(character);
    }
  }
  return encoded;
}

std::wstring BuildReportUrl(const ReportFields& fields, const ReportParams& params) {
  std::wstring url(fields.baseUrl);
  url.append(L"?action=").append(fields.action);
  url.append(L"&actionMsg=").append(fields.actionMsg);
  url.append(L"&sdkversion=").append(fields.version);
  url.append(L"&mid=").append(fields.mid);
  url.append(L"&mid2=").append(fields.mid2);
  for (const auto& [key, value] : params) {
    // Keys are appended as given; only the values pass through EncodeParamValue.
    url.append(L"&").append(key).append(L"=").append(EncodeParamValue(value));
  }
  return url;
}

}  // namespace orrin::stats
