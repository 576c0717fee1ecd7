#pragma once
// The one pattern every account-server call follows, and the description of an endpoint that
// fills in its blanks.
//
// A call posts a multipart form (the seven common fields, "local_time", then the endpoint's own
// fields) to base URL + path, optionally with the session's token line as a header; it may capture
// a new token line from the answer's headers; it reads the answer's "errno" (default 1); errno 3100
// tells the session the token has expired, for the endpoints that watch for it; on errno 0 the
// answer's "data" object is handed back for the endpoint to read.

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

// What one exchange produced.
struct ApiOutcome {
  int curlCode = 0;   // 0 when the exchange completed
  Json::Value data;   // the answer's "data" (null when absent); endpoints read it on errno 0 only,
                      // except where an error answer carries details (the captcha address)
  [[nodiscard]] bool Completed() const { return curlCode == 0; }
};

// The token line in a response's header text: the first line that starts, right after a line
// feed, with "authorization: " in exactly that letter case, up to its CR LF. Empty when absent.
[[nodiscard]] std::string FindTokenLine(const std::string& responseHeaders);

// The local wall-clock time of the active clock as "YYYY-MM-DD hh:mm:ss".
[[nodiscard]] std::string LocalTimeText();

}  // namespace orrin::net
