#pragma once

// The path table of the server. An API route answers in the JSON envelope and runs only after the
// envelope has been checked and any injected fault applied (RequestDispatcher); a raw route answers
// the HTTP request itself, whatever its method (statistics sink, transport test paths).
// Routes are added before the server starts and only read afterwards, so lookups need no lock.

#include "AccountServer.h"
#include "ApiAnswer.h"
#include "ApiRequest.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace orrin::accountserver {

class TlsConnection;

// A request as a raw route sees it. record holds what was recorded (ordered headers and fields);
// body is the raw body when it was not multipart.
struct IncomingRequest {
  const RecordedRequest& record;
  const std::string& body;
  const httplib::Request& http;
  TlsConnection& connection;
};

using ApiHandler = std::function<ApiAnswer(const ApiRequest&)>;
using RawHandler = std::function<void(const IncomingRequest&, httplib::Response&)>;
using Route = std::variant<ApiHandler, RawHandler>;

class Router {
 public:
  void AddApi(const std::string& path, ApiHandler handler);
  void AddRaw(const std::string& path, RawHandler handler);
  // The route of an exact path, or null.
  [[nodiscard]] const Route* Find(const std::string& path) const;

 private:
  std::map<std::string, Route> m_routes;
};

}  // namespace orrin::accountserver
