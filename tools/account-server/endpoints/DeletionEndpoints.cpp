// Account deletion with a grace period: "/account/delete" schedules the deletion (answering when it
// takes effect; asking again keeps the first date) and "/account/unDelete" cancels it. Once the
// time has come, the account is gone: its tokens answer 3100 and its name is free again.

#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"

namespace orrin::accountserver {
namespace {

Json::Value DeletionData(int64_t deleteAt) {
  Json::Value data(Json::objectValue);
  data["delete_timestamp"] = Json::Int64(deleteAt);
  return data;
}

ApiAnswer ScheduleDeletion(const ApiRequest& request, ServerContext& context) {
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (caller->deleteAt != 0) return Done(DeletionData(caller->deleteAt));
  const int64_t deleteAt = UnixSeconds(context.Now() + context.settings.deletionGracePeriod);
  if (!AccountTable(context.store).SetDeleteAt(caller->id, deleteAt)) return ApiAnswer::Error(errors::kFailure);
  return Done(DeletionData(deleteAt));
}

ApiAnswer CancelDeletion(const ApiRequest& request, ServerContext& context) {
  const auto caller = Authenticate(request, context);
  if (!caller) return ApiAnswer::Error(caller.Error());
  if (!AccountTable(context.store).SetDeleteAt(caller->id, 0)) return ApiAnswer::Error(errors::kFailure);
  return Done(DeletionData(0));
}

}  // namespace

void RegisterDeletionEndpoints(Router& router, ServerContext& context) {
  AddApi(router, context, "/account/delete", ScheduleDeletion);
  AddApi(router, context, "/account/unDelete", CancelDeletion);
}

}  // namespace orrin::accountserver
