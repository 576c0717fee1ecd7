// The SDK's own calls: "/sdk/init" hands out the statistics address; "/sdk/heartbeat" keeps a login
// alive (each beat moves the token's expiry a full lifetime ahead); "/sdk/inTimeRange" tells
// whether minors may play now; "/sdk/holidays" lists the holidays of a year for the calendar.
// The client's "year" is checked for form only: the server's own clock decides.

#include "AntiAddiction.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/TokenTable.h"

#include <charconv>
#include <optional>

namespace orrin::accountserver {
namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;

std::optional<int> ParseYear(std::string_view text) {
  int year = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (error != std::errc() || end != text.data() + text.size() || year < kFirstYear || year > kLastYear) {
    return std::nullopt;
  }
  return year;
}

ApiAnswer Heartbeat(const ApiRequest& request, ServerContext& context) {
  const auto header = request.Token();
  if (!header) return ApiAnswer::Error(errors::kTokenExpired);
  const std::string_view token = TokenValue(*header);
  const auto caller = AccountOfToken(token, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (!TokenTable(context.store).Renew(token, context.Now() + context.settings.tokenLifetime)) {
    return ApiAnswer::Error(errors::kFailure);
  }
  return Done();
}

ApiAnswer InTimeRange(const ApiRequest& request, ServerContext& context) {
  const auto year = request.Field("year");
  if (!year) return ApiAnswer::Error(errors::kMissingParameters);
  if (!ParseYear(*year)) return ApiAnswer::Error(errors::kParameterFormat);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  Json::Value data(Json::objectValue);
  data["in_time_range"] = InPlayTime(context.settings, context.Now());
  return Done(std::move(data));
}

ApiAnswer Holidays(const ApiRequest& request, ServerContext& context) {
  const auto yearText = request.Field("year");
  if (!yearText) return ApiAnswer::Error(errors::kMissingParameters);
  const auto year = ParseYear(*yearText);
  if (!year) return ApiAnswer::Error(errors::kParameterFormat);
  Json::Value holidays(Json::arrayValue);
  for (const auto& date : HolidaysOf(context.settings, *year)) holidays.append(date);
  Json::Value data(Json::objectValue);
  data["holidays"] = std::move(holidays);
  return Done(std::move(data));
}

}  // namespace

void RegisterSdkEndpoints(Router& router, ServerContext& context) {
  router.AddApi("/sdk/init", [&context](const ApiRequest&) {
    Json::Value data(Json::objectValue);
    data["s_url"] = context.baseUrl + kStatsPath;
    return ApiAnswer::Success(std::move(data));
  });
  AddApi(router, context, "/sdk/heartbeat", Heartbeat);
  AddApi(router, context, "/sdk/inTimeRange", InTimeRange);
  AddApi(router, context, "/sdk/holidays", Holidays);
}

}  // namespace orrin::accountserver
