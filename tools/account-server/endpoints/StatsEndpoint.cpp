// The statistics sink: the SDK reports events as GET requests with query parameters. The
// dispatcher has recorded the request already; the sink only acknowledges it.

#include "endpoints/Endpoints.h"

namespace orrin::accountserver {

void RegisterStatsEndpoint(Router& router) {
  router.AddRaw(kStatsPath, [](const IncomingRequest&, httplib::Response& response) {
    response.status = 200;
    response.set_content("ok", "text/plain");
  });
}

}  // namespace orrin::accountserver
