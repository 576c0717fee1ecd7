// Account calls: "/account/negotiate" hands out the public key that passwords are encrypted with,
// as Base64 of its PEM text.

#include "PemFiles.h"
#include "endpoints/Endpoints.h"

namespace orrin::accountserver {

void RegisterAccountEndpoints(Router& router, const ServerContext& context) {
  router.AddApi("/account/negotiate", [&context](const ApiRequest&) {
    Json::Value data(Json::objectValue);
    data["pubkey"] = Base64Encode(context.negotiationPublicKeyPem);
    return ApiAnswer::Success(std::move(data));
  });
}

}  // namespace orrin::accountserver
