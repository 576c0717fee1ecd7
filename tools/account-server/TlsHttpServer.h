#pragma once

// cpp-httplib's server with our own TLS layer underneath. cpp-httplib parses requests, routes and
// writes answers; this class accepts the TLS session itself and serves it through TlsConnection,
// which gives handlers the headers in arrival order and lets a handler drop its connection.
// httplib::SSLServer can do neither.
//
// Each request's SSL handle (Request::ssl) leads to its TlsConnection (TlsConnection::Of).
// cpp-httplib never applies Range headers by itself here: handlers that serve ranges read the
// header and answer 206 on their own.
//
// Answers go out at once: the sockets have Nagle's algorithm switched off, and each answer's status
// line and headers travel in one piece with its body (TlsConnection), so a client never waits for a
// delayed acknowledgement between the two. A connection serves as many requests as its client sends
// until it stays idle for the keep-alive time or the server stops.

#include "OpenSslOwners.h"
#include "ServerLimits.h"
#include "StopSignal.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orrin::accountserver {

class TlsConnection;

class TlsHttpServer final : public httplib::Server {
 public:
  // stop must outlive the server; once raised, idle keep-alive connections close within ~50 ms.
  // Every TLS connection accepted adds one to `connections`, which must outlive the server too.
  // `limits` gives the worker count, the timeouts and the request deadline (ServerLimits).
  TlsHttpServer(SslCtxPtr context, const StopSignal& stop, std::atomic<uint64_t>& connections,
                const ServerLimits& limits);

  // A TLS context with the server certificate and key; null with a reason in error.
  [[nodiscard]] static SslCtxPtr CreateContext(const std::filesystem::path& certificateFile,
                                               const std::filesystem::path& keyFile, std::string& error);

 private:
  bool process_and_close_socket(socket_t sock) override;
  void Serve(TlsConnection& connection);

  SslCtxPtr m_context;
  const StopSignal& m_stop;
  std::atomic<uint64_t>& m_connections;
  ServerLimits m_limits;
};

}  // namespace orrin::accountserver
