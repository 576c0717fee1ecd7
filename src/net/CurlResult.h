#pragma once
// Result codes of the transport. They are libcurl's CURLcode values as plain integers (0 is
// success), so callers and log lines see the numbers libcurl documents; this is the one place that
// turns a CURLcode into such a number or into words.

#include <curl/curl.h>

namespace orrin::net {

inline constexpr int kTransportOk = 0;              // CURLE_OK
inline constexpr int kTransportFailedInit = 2;      // CURLE_FAILED_INIT: no easy handle
inline constexpr int kTransportWriteError = 23;     // CURLE_WRITE_ERROR: the local file failed
inline constexpr int kTransportAbortedByStop = 42;  // CURLE_ABORTED_BY_CALLBACK: the stop flag

[[nodiscard]] int ToTransportResult(CURLcode code);
// libcurl's short description of a result code, for log lines.
[[nodiscard]] const char* DescribeTransportResult(int result);

}  // namespace orrin::net
