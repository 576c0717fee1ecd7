/*
 * Routes every request of an httplib server through one handler. Handle times HandleTimed, which
 * reads and records the body, applies any path redirect from the fault injector, finds the route,
 * then runs a raw handler or goes through AnswerApi. AnswerApi first serves the second leg of an
 * armed redirect, then requires POST and applies the next pending fault for the path. Finally it
 * writes the handler's answer, or an injected one, as JSON.
 */
#include "RequestDispatcher.h"

#include "RequestBody.h"
#include "TlsConnection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string_view>

namespace orrin::accountserver {
namespace {

// An API request is evaluated only if all seven are present as fields; their values are not
// checked here.
constexpr std::array<std::string_view, 7> kCommonFields = {"os_type", "package_name", "game_id", "server_id",
                                                           "region",  "device_id",    "platform"};
constexpr const char* kJsonType = "application/json";
constexpr const char* kHtmlType = "text/html";
constexpr const char* kTextType = "text/plain";
// Fixed values that the redirect and capitalised-header faults put into the token header, so tests
// can tell which leg answered.
constexpr const char* kFirstRedirectToken = "first-token";
constexpr const char* kSecondRedirectToken = "second-token";
constexpr const char* kCapitalisedToken = "capital-token";

// The query is taken from the raw target, which keeps what follows '?'. A target without '?' gives
// an empty string.
std::string QueryOf(const std::string& target) {
  const auto question = target.find('?');
  return question == std::string::npos ? std::string() : target.substr(question + 1);
}

bool HasCommonFields(const ApiRequest& request) {
  return std::all_of(kCommonFields.begin(), kCommonFields.end(),
                     [&request](std::string_view name) { return request.Field(name).has_value(); });
}

void ReplaceToken(ApiAnswer& answer, const std::string& headerName, const std::string& token) {
  // Removes every header IsTokenHeader matches before adding the new one, so the answer carries a
  // single token header under exactly the given name.
  std::erase_if(answer.headers, [](const auto& header) { return IsTokenHeader(header.first); });
  answer.headers.emplace_back(headerName, token);
}

void WriteAnswer(const ApiAnswer& answer, httplib::Response& response) {
  // API answers always get status 200; the outcome is carried in the JSON body.
  response.status = 200;
  for (const auto& [name, value] : answer.headers) response.headers.emplace(name, value);
  response.set_content(answer.Body(), kJsonType);
}

}  // namespace

RequestDispatcher::RequestDispatcher(const Router& router, RequestRecorder& recorder, FaultInjector& faults,
                                     const StopSignal& stop, size_t maxBodyBytes)
    : m_router(router), m_recorder(recorder), m_faults(faults), m_stop(stop), m_maxBodyBytes(maxBodyBytes) {}

void RequestDispatcher::Install(httplib::Server& server) {
  // Methods without a body pass a null reader, which HandleTimed treats as an empty, complete
  // body.
  const auto withoutBody = [this](const httplib::Request& http, httplib::Response& response) {
    Handle(http, response, nullptr);
  };
  const auto withBody = [this](const httplib::Request& http, httplib::Response& response,
                               const httplib::ContentReader& reader) { Handle(http, response, &reader); };
  const std::string anyPath = ".*";
  // Same limit as the one ReadRequestBody counts against, so announced and chunked bodies are
  // refused at the same size.
  server.set_payload_max_length(m_maxBodyBytes);
  server.Get(anyPath, withoutBody);  // also HEAD
  server.Options(anyPath, withoutBody);
  server.Post(anyPath, withBody);
  server.Put(anyPath, withBody);
  server.Patch(anyPath, withBody);
  server.Delete(anyPath, withBody);
}

void RequestDispatcher::Handle(const httplib::Request& http, httplib::Response& response,
                               const httplib::ContentReader* reader) {
  const auto start = std::chrono::steady_clock::now();
  HandleTimed(http, response, reader);
  m_recorder.AddHandlingTime(std::chrono::steady_clock::now() - start);
}

void RequestDispatcher::HandleTimed(const httplib::Request& http, httplib::Response& response,
                                    const httplib::ContentReader* reader) {
  // Without a TlsConnection behind the request there is nowhere to take its headers from, so it is
  // answered 500 and not recorded.
  TlsConnection* connection = TlsConnection::Of(http.ssl);
  if (connection == nullptr) {
    response.status = 500;
    return;
  }
  // The recorded headers come from the connection rather than from http.headers.
  RecordedRequest record{http.method, http.path, QueryOf(http.target), connection->RequestHeaders(), {}};
  std::string body;
  const BodyRead bodyRead =
      reader == nullptr ? BodyRead::Complete : ReadRequestBody(http, *reader, m_maxBodyBytes, record.formFields, body);
  if (bodyRead == BodyRead::TooLarge) {
    // Neither kept nor recorded; the rest of the body is not read, so the connection ends here.
    record.formFields.clear();
    body.clear();
    m_recorder.Record(record);
    connection->CloseAfterAnswer();
    response.status = 413;
    response.set_content("request body too large", kTextType);
    return;
  }
  // Recorded before any fault or route decision, so tests also see redirected, unknown and
  // unreadable requests.
  m_recorder.Record(record);
  if (bodyRead == BodyRead::Unreadable) {
    response.status = 400;
    response.set_content("unreadable body", kTextType);
    return;
  }

  // A scripted redirect for the path answers before the route lookup, so it applies to unknown
  // paths as well.
  if (const auto redirect = m_faults.TakeRedirectFor(http.path)) {
    response.status = redirect->status;
    response.set_header("Location", redirect->location);
    return;
  }
  const Route* route = m_router.Find(http.path);
  if (route == nullptr) {
    response.status = 404;
    response.set_content("not found", kTextType);
    return;
  }
  const IncomingRequest request{record, body, http, *connection};
  // A raw route gets no method check, no common-field check and no injected API fault.
  if (const auto* raw = std::get_if<RawHandler>(route)) {
    (*raw)(request, response);
    return;
  }
  AnswerApi(std::get<ApiHandler>(*route), request, response);
}

void RequestDispatcher::AnswerApi(const ApiHandler& handler, const IncomingRequest& incoming,
                                  httplib::Response& response) {
  // Fields come only from multipart parts; a plain body is not parsed into fields.
  ApiRequest request{incoming.record.path, incoming.record.formFields, incoming.record.headers};

  // The second leg of an injected redirect. A client that follows a 302 may drop the body, so the
  // fields of the redirected request stand in when this one lacks the common fields.
  if (auto redirected = m_faults.TakeRedirect(request.path, incoming.record.query)) {
    if (!HasCommonFields(request)) request.fields = std::move(redirected->fields);
    ApiAnswer answer = Evaluate(handler, request);
    // The second leg answers under a lowercase authorization header with its own token, replacing
    // any token header the handler set.
    ReplaceToken(answer, "authorization", kSecondRedirectToken);
    WriteAnswer(answer, response);
    return;
  }
  // Checked only after the redirect leg, so a client that follows a 302 with GET still gets an
  // answer.
  if (incoming.http.method != "POST") {
    response.status = 405;
    response.set_header("Allow", "POST");
    response.set_content("method not allowed", kTextType);
    return;
  }

  // One pending fault is taken per POST. Each case below either answers and returns, or breaks to
  // the normal answer.
  const PendingFault pending = m_faults.TakeNextFor(request.path);
  switch (pending.fault) {
    case Fault::DropConnection:
      incoming.connection.Drop();
      return;
    case Fault::SlowAnswer:
      // When SleepFor returns false, the connection is dropped without an answer.
      if (!m_stop.SleepFor(pending.delay)) {
        incoming.connection.Drop();
        return;
      }
      break;
    case Fault::NotJson:
      response.status = 200;
      response.set_content("<html>oops</html>", kHtmlType);
      return;
    case Fault::ServerError500:
      response.status = 500;
      response.set_content(
          "<html><head><title>500 Internal Server Error</title></head>"
          "<body><h1>Internal Server Error</h1></body></html>",
          kHtmlType);
      return;
    case Fault::RedirectWithAuthorization:
      // Arms the second leg with this request, so its fields can stand in when the client drops
      // the body on following the redirect.
      m_faults.ArmRedirect(request);
      response.status = 302;
      // The redirect target carries a query, which reaches TakeRedirect as record.query on the
      // second leg.
      response.set_header("Location", request.path + "?hop=1");
      response.set_header("authorization", kFirstRedirectToken);
      return;
    case Fault::WrongLength: {
      // The body starts as a whole success answer would, announced 100 bytes longer than it is;
      // the connection closes after what was sent.
      auto sent = std::make_shared<std::string>(R"({"errno":0,"data":{}})");
      TlsConnection& connection = incoming.connection;
      response.status = 200;
      response.set_content_provider(sent->size() + 100, kJsonType,
                                    [sent, &connection](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The first call sends the 21 bytes of the text against 121
                                      // announced. Any later call, asking for the rest, drops the
                                      // connection and stops.
                                      if (offset == 0) return sink.write(sent->data(), sent->size());
                                      connection.Drop();
                                      return false;
                                    });
      return;
    }
    case Fault::None:
    case Fault::CapitalisedAuthorization:
      break;
  }

  // A scripted body replaces the handler entirely and is sent with its headers even when common
  // fields are missing.
  if (pending.body) {
    response.status = 200;
    for (const auto& [name, value] : pending.headers) {
      response.set_header(name, value);
    }
    response.set_content(*pending.body, kJsonType);
    return;
  }
  // An injected errno also skips the handler and the common-field check.
  ApiAnswer answer = pending.errnoValue ? ApiAnswer::Error(*pending.errnoValue) : Evaluate(handler, request);
  if (pending.fault == Fault::CapitalisedAuthorization) {
    // The capitalised token replaces whatever token header the handler set.
    ReplaceToken(answer, "Authorization", kCapitalisedToken);
  }
  WriteAnswer(answer, response);
}

ApiAnswer RequestDispatcher::Evaluate(const ApiHandler& handler, const ApiRequest& request) {
  // Missing common fields refuse before the handler runs, so a handler may rely on them being
  // present.
  if (!HasCommonFields(request)) return ApiAnswer::Error(errors::kMissingParameters);
  return handler(request);
}

}  // namespace orrin::accountserver
