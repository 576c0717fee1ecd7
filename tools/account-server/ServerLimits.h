#pragma once

// What one client may cost the server: the bytes of a request, how long it may take to send them,
// and how many connections are served at once. Fixed for one run of the server.
//
// A request's head and body must arrive within requestDeadline of its first byte, and the TLS
// handshake within requestDeadline of the connection, however the client paces its bytes, so a
// client that trickles them holds a worker for at most that long. Every API form, page request and
// statistics hit is small; no path takes an upload, so one body limit serves all of them.

#include <chrono>
#include <cstddef>

namespace orrin::accountserver {

struct ServerLimits {
  // Connections served at once; more wait for a free worker.
  size_t workerThreads = 128;
  // Request bodies larger than this are refused with 413, announced or chunked.
  size_t maxBodyBytes = 64 * 1024;
  // The request line and header lines together.
  size_t maxHeadBytes = 64 * 1024;
  // Longest wait for the next bytes of a request, or for room to write an answer.
  std::chrono::milliseconds readTimeout{5000};
  std::chrono::milliseconds writeTimeout{5000};
  // Longest time for the TLS handshake, and for a request's head and body from its first byte.
  std::chrono::milliseconds requestDeadline{10000};
  // How long an idle keep-alive connection is kept.
  std::chrono::seconds keepAliveTimeout{5};
};

}  // namespace orrin::accountserver
