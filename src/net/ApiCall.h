#pragma once
// The one pattern every account-server call follows, and the description of an endpoint that
// fills in its blanks.
//
// A call posts a multipart form (the seven common fields, "local_time", then the endpoint's own
// fields) to base URL + path, optionally with the caller's token as a header; it may capture a new
// token from the answer's headers; it reads the answer's "errno" (default 1); errno 3100 marks the
// token as expired, for the endpoints that watch for it; on errno 0 the answer's "data" object is
// handed back for the endpoint to read. Nothing is written anywhere but into the call's results:
// the caller decides what the session keeps of them.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orrin::net {

using FormFields = std::vector<std::pair<std::string, std::string>>;

enum class TokenCapture {
  None,         // the answer's token line is ignored
  BeforeErrno,  // captured whatever the errno
  OnSuccess,    // captured only when errno is 0
};

enum class Transport { Main, Heartbeat };

struct EndpointSpec {
  const char* name;  // the event is "API_" + name; log lines start with it
  const char* path;  // appended to the base URL as it is
  TokenCapture capture = TokenCapture::None;
  bool watchesTokenExpiry = false;  // errno 3100 makes the session notify the host
  Transport transport = Transport::Main;
  bool logs = false;  // writes the network-error, failure and success lines
};

// The login token as one call sees it. The caller fills `sent` (the token value, empty for none)
// and applies the rest afterwards.
struct CallToken {
  std::string sent;      // sent as the token header by the calls that carry it
  std::string captured;  // the token the answer handed out; empty when it handed out none
  bool expired = false;  // the server said the token has expired (errno 3100), on a watching call
};

// What one exchange produced.
struct ApiOutcome {
  int curlCode = 0;  // 0 when the exchange completed
  Json::Value data;  // the answer's "data" (null when absent); endpoints read it on errno 0 only,
                     // except where an error answer carries details (the captcha address)
  [[nodiscard]] bool Completed() const { return curlCode == 0; }
};

// The local wall-clock time of the active clock as "YYYY-MM-DD hh:mm:ss".
[[nodiscard]] std::string LocalTimeText();

}  // namespace orrin::net
