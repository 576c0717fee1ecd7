#pragma once

// The single entry point of every request: it reads the body (multipart parts in body order),
// records the request, answers a scripted redirect for its path if there is one, finds its route
// and, for API routes, enforces the envelope: POST only, the seven common fields present (else
// errno 1000), injected errno and faults applied, and the answer written as JSON. A body longer
// than the limit is answered 413 before anything else happens. Runs on the
// server's pool threads; its collaborators are thread-safe.

#include "FaultInjector.h"
#include "RequestRecorder.h"
#include "Router.h"
#include "StopSignal.h"

#include <httplib.h>

namespace orrin::accountserver {

class RequestDispatcher {
 public:
  // All four must outlive the server the dispatcher is installed on.
  // Bodies longer than maxBodyBytes are refused with 413, whether announced or chunked.
  RequestDispatcher(const Router& router, RequestRecorder& recorder, FaultInjector& faults, const StopSignal& stop,
                    size_t maxBodyBytes);

  // Makes this dispatcher the handler of every method and path of the server.
  void Install(httplib::Server& server);

 private:
  // Handles one request and adds the time it took to the recorder's count.
  void Handle(const httplib::Request& http, httplib::Response& response, const httplib::ContentReader* reader);
  void HandleTimed(const httplib::Request& http, httplib::Response& response, const httplib::ContentReader* reader);
  void AnswerApi(const ApiHandler& handler, const IncomingRequest& request, httplib::Response& response);
  // The endpoint's answer, or errno 1000 when a common field is missing.
  [[nodiscard]] static ApiAnswer Evaluate(const ApiHandler& handler, const ApiRequest& request);

  const Router& m_router;
  RequestRecorder& m_recorder;
  FaultInjector& m_faults;
  const StopSignal& m_stop;
  size_t m_maxBodyBytes;
};

}  // namespace orrin::accountserver
