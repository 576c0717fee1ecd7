#pragma once
// Result codes of the transport. They are libcurl's CURLcode values as plain integers (0 is
// success), so callers and log lines see the numbers libcurl documents; this is the one place that
// turns a CURLcode into such a number or into words.

#include <curl/curl.h>

namespace orrin::net {

inline constexpr int kTransportOk = 0;  // CURLE_OK
// CURLE_UNSUPPORTED_PROTOCOL: a scheme other than HTTP(S), or a redirect from HTTPS to plain HTTP
inline constexpr int kTransportRefusedProtocol = 1;
inline constexpr int kTransportFailedInit = 2;  // CURLE_FAILED_INIT: no easy handle
// CURLE_WRITE_ERROR: the local file failed, or an API answer outgrew its limit as it arrived
inline constexpr int kTransportWriteError = 23;
inline constexpr int kTransportAbortedByStop = 42;     // CURLE_ABORTED_BY_CALLBACK: the stop flag
inline constexpr int kTransportTooManyRedirects = 47;  // CURLE_TOO_MANY_REDIRECTS: past kMaxRedirects
// CURLE_FILESIZE_EXCEEDED: an API answer announced a body longer than its limit
inline constexpr int kTransportAnswerTooLarge = 63;

[[nodiscard]] int ToTransportResult(CURLcode code);
// libcurl's short description of a result code, for log lines.
[[nodiscard]] const char* DescribeTransportResult(int result);

}  // namespace orrin::net
