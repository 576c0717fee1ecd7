#pragma once
// The fixed Chinese messages the windows show for the account server's non-zero errno values.
//
// The table is constant data, initialised before any code runs and never changed, so every thread
// reads it without a lock. Codes match exactly; there is no family or range matching.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orrin::net {

struct ErrorCodeEntry {
  int32_t code;
  std::wstring_view text;
};

// Every entry of the table, in the order of the code families.
[[nodiscard]] std::span<const ErrorCodeEntry> ErrorCodeTable();

// The message of the entry for `errnoValue`, or nullopt when the table holds none.
[[nodiscard]] std::optional<std::wstring_view> FindErrorCodeText(int32_t errnoValue);

// The message for `errnoValue`; for a code the table does not hold, "未知错误（错误码 N）" with the
// code in decimal.
[[nodiscard]] std::wstring ErrorCodeText(int32_t errnoValue);

// What the windows show instead when the exchange itself failed and no errno was received.
inline constexpr std::wstring_view kNetworkErrorText = L"网络错误，请稍后重试!";

}  // namespace orrin::net
