#pragma once

// Each endpoint group registers its paths in the router; one file per group. Handlers keep a
// reference to the context, which outlives the server run they serve.

#include "Router.h"
#include "ServerContext.h"

namespace orrin::accountserver {

inline constexpr const char* kStatsPath = "/stats";

void RegisterSdkEndpoints(Router& router, const ServerContext& context);
void RegisterAccountEndpoints(Router& router, const ServerContext& context);
void RegisterStatsEndpoint(Router& router);
void RegisterTestEndpoints(Router& router, const ServerContext& context);

inline void RegisterAllEndpoints(Router& router, const ServerContext& context) {
  RegisterSdkEndpoints(router, context);
  RegisterAccountEndpoints(router, context);
  RegisterStatsEndpoint(router);
  RegisterTestEndpoints(router, context);
}

}  // namespace orrin::accountserver
