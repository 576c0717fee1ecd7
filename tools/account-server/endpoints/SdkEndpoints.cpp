// The SDK's own calls: "/sdk/init" hands out the statistics address.

#include "endpoints/Endpoints.h"

namespace orrin::accountserver {

void RegisterSdkEndpoints(Router& router, const ServerContext& context) {
  router.AddApi("/sdk/init", [&context](const ApiRequest&) {
    Json::Value data(Json::objectValue);
    data["s_url"] = context.baseUrl + kStatsPath;
    return ApiAnswer::Success(std::move(data));
  });
}

}  // namespace orrin::accountserver
