#pragma once

// Each endpoint group registers its paths in the router; one file per group. Handlers keep a
// reference to the context, which outlives the server run they serve.

#include "Router.h"
#include "ServerContext.h"

#include <string>

namespace orrin::accountserver {

inline constexpr const char* kStatsPath = "/stats";
inline constexpr const char* kCaptchaPath = "/third/captcha";
inline constexpr const char* kPaymentPagePath = "/pay/qr";

void RegisterSdkEndpoints(Router& router, ServerContext& context);
void RegisterAccountEndpoints(Router& router, ServerContext& context);
void RegisterRealNameEndpoint(Router& router, ServerContext& context);
void RegisterMailEndpoints(Router& router, ServerContext& context);
void RegisterDeletionEndpoints(Router& router, ServerContext& context);
void RegisterPhoneEndpoints(Router& router, ServerContext& context);
void RegisterWebLoginPages(Router& router, ServerContext& context);
void RegisterPaymentEndpoints(Router& router, ServerContext& context);
void RegisterPaymentPage(Router& router, ServerContext& context);
void RegisterStatsEndpoint(Router& router, const ServerContext& context);
void RegisterTestEndpoints(Router& router, const ServerContext& context);
void RegisterGamePackageEndpoint(Router& router, const ServerContext& context);

// An API route whose handler is a function of the request and the context.
using ContextHandler = ApiAnswer (*)(const ApiRequest&, ServerContext&);
inline void AddApi(Router& router, ServerContext& context, const std::string& path, ContextHandler handler) {
  router.AddApi(path, [&context, handler](const ApiRequest& request) { return handler(request, context); });
}

// Every path of the API and its pages; the /test/* paths are added only for tests
// (ServerConfig::testEndpoints).
inline void RegisterAllEndpoints(Router& router, ServerContext& context) {
  RegisterSdkEndpoints(router, context);
  RegisterAccountEndpoints(router, context);
  RegisterRealNameEndpoint(router, context);
  RegisterMailEndpoints(router, context);
  RegisterDeletionEndpoints(router, context);
  RegisterPhoneEndpoints(router, context);
  RegisterWebLoginPages(router, context);
  RegisterPaymentEndpoints(router, context);
  RegisterPaymentPage(router, context);
  RegisterStatsEndpoint(router, context);
  RegisterGamePackageEndpoint(router, context);
}

}  // namespace orrin::accountserver
