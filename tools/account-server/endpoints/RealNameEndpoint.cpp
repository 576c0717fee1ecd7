// "/account/realname": real-name verification with the holder's name and identity number. A
// plausible number verifies the account once and for all; its birth date gives the age that the
// rules for minors go by. An account verified before keeps its first identity.

#include "IdentityNumber.h"
#include "LocalCalendar.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"

namespace orrin::accountserver {
namespace {

// The client reads "age" from here; the verdict comes along for anyone looking.
Json::Value VerdictData(const RealNameStatus& status) {
  Json::Value antiAddiction(Json::objectValue);
  antiAddiction["can_play"] = status.canPlay;
  Json::Value data(Json::objectValue);
  data["is_verified"] = status.verified;
  data["age"] = status.age;
  data["anti_addiction"] = std::move(antiAddiction);
  return data;
}

ApiAnswer VerifyRealName(const ApiRequest& request, ServerContext& context) {
  const auto name = request.Field("truename");
  const auto number = request.Field("idcard");
  if (!name || !number || name->empty()) return ApiAnswer::Error(errors::kMissingParameters);
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (!caller->idNumber.empty()) return Done(VerdictData(RealNameNow(*caller, context)));

  const TimePoint now = context.Now();
  const auto today = LocalMomentOf(now, context.settings.utcOffset).date;
  if (!BirthDateOfIdentityNumber(*number, today)) return ApiAnswer::Error(errors::kRealNameFailed);
  AccountTable accounts(context.store);
  if (!accounts.SetRealName(caller->id, *name, NormalisedIdentityNumber(*number))) {
    return ApiAnswer::Error(errors::kFailure);
  }
  const auto verified = accounts.FindById(caller->id, now);
  if (!verified) return ApiAnswer::Error(errors::kTokenExpired);
  return Done(VerdictData(RealNameNow(*verified, context)));
}

}  // namespace

void RegisterRealNameEndpoint(Router& router, ServerContext& context) {
  AddApi(router, context, "/account/realname", VerifyRealName);
}

}  // namespace orrin::accountserver
