// The statistics sink: the SDK reports events as GET requests with query parameters. The
// dispatcher has recorded the request already; the sink only acknowledges it, after the sink gate
// lets it through (tests hold the gate to slow the sink down).

#include "SinkGate.h"
#include "endpoints/Endpoints.h"

namespace orrin::accountserver {

void RegisterStatsEndpoint(Router& router, const ServerContext& context) {
  router.AddRaw(kStatsPath, [&context](const IncomingRequest&, httplib::Response& response) {
    if (context.statsGate != nullptr) context.statsGate->WaitOpen(context.stop);
    response.status = 200;
    response.set_content("ok", "text/plain");
  });
}

}  // namespace orrin::accountserver
