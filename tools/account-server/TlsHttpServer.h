#pragma once

// cpp-httplib's server with our own TLS layer underneath. cpp-httplib parses requests, routes and
// writes answers; this class accepts the TLS session itself and serves it through TlsConnection,
// which gives handlers the headers in arrival order and lets a handler drop its connection.
// httplib::SSLServer can do neither.
//
// Each request's SSL handle (Request::ssl) leads to its TlsConnection (TlsConnection::Of).
// cpp-httplib never applies Range headers by itself here: handlers that serve ranges read the
// header and answer 206 on their own.

#include "OpenSslOwners.h"
#include "StopSignal.h"

#include <httplib.h>

#include <filesystem>
#include <string>

namespace orrin::accountserver {

class TlsConnection;

class TlsHttpServer final : public httplib::Server {
 public:
  // stop must outlive the server; once raised, idle keep-alive connections close within ~50 ms.
  TlsHttpServer(SslCtxPtr context, const StopSignal& stop);

  // A TLS context with the server certificate and key; null with a reason in error.
  [[nodiscard]] static SslCtxPtr CreateContext(const std::filesystem::path& certificateFile,
                                               const std::filesystem::path& keyFile,
                                               std::string& error);

 private:
  bool process_and_close_socket(socket_t sock) override;
  void Serve(TlsConnection& connection);

  SslCtxPtr m_context;
  const StopSignal& m_stop;
};

}  // namespace orrin::accountserver
