#include "TlsHttpServer.h"

#include "TlsConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <openssl/err.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <memory>

namespace orrin::accountserver {
namespace {

// No cap on the requests of one connection: a client keeps its connection as long as it likes.
constexpr size_t kRequestsPerConnection = std::numeric_limits<size_t>::max();

std::chrono::milliseconds ToMilliseconds(time_t seconds, time_t microseconds) {
  return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

// A peer that goes away while we write must cost us the connection, not the process: worker
// threads keep SIGPIPE blocked, so a write on a closed socket fails with EPIPE instead.
void BlockSigpipeOnThisThread() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void SetSocketTimeouts(int sock, std::chrono::milliseconds read, std::chrono::milliseconds write) {
  auto toTimeval = [](std::chrono::milliseconds value) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(value.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((value.count() % 1000) * 1000);
    return tv;
  };
  const timeval readTimeout = toTimeval(read);
  const timeval writeTimeout = toTimeval(write);
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
}

// Small answers leave at once instead of waiting for the client's acknowledgement of the last one.
void SendWithoutDelay(int sock) {
  const int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

std::string OpenSslError() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown OpenSSL error";
  char text[256] = {};
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// After an answer that refused a request whose body was left unread, the client may still be
// sending that body. Closing at once would make the kernel reset the connection, and a reset can
// cost the client the answer it has not read yet. So the server stops writing and throws away
// what still arrives, for a short while and a bounded number of bytes, before it closes.
void LingerAfterRefusal(int sock) {
  constexpr auto kLingerTime = std::chrono::milliseconds(1000);
  constexpr size_t kLingerBytes = size_t{16} << 20;
  ::shutdown(sock, SHUT_WR);
  const auto end = std::chrono::steady_clock::now() + kLingerTime;
  char buffer[16384];
  for (size_t discarded = 0; discarded < kLingerBytes;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd descriptor{sock, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) return;
    const ssize_t received = ::recv(sock, buffer, sizeof buffer, 0);
    if (received <= 0 && !(received < 0 && (errno == EAGAIN || errno == EINTR))) return;
    if (received > 0) discarded += static_cast<size_t>(received);
  }
}

}  // namespace

TlsHttpServer::TlsHttpServer(SslCtxPtr context, const StopSignal& stop, std::atomic<uint64_t>& connections,
                             const ServerLimits& limits)
    : m_context(std::move(context)), m_stop(stop), m_connections(connections), m_limits(limits) {
  // cpp-httplib takes ownership of the queue this factory makes.
  const size_t workers = std::max<size_t>(m_limits.workerThreads, 1);
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  set_keep_alive_max_count(kRequestsPerConnection);
  set_keep_alive_timeout(std::max<time_t>(m_limits.keepAliveTimeout.count(), 1));
  set_read_timeout(m_limits.readTimeout);
  set_write_timeout(m_limits.writeTimeout);
  // cpp-httplib's default options add SO_REUSEPORT, which would let a second server bind the
  // same port and share its connections; a busy port must make Start fail instead.
  set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

SslCtxPtr TlsHttpServer::CreateContext(const std::filesystem::path& certificateFile,
                                       const std::filesystem::path& keyFile, std::string& error) {
  SslCtxPtr context(SSL_CTX_new(TLS_server_method()));
  if (!context) {
    error = OpenSslError();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  // A client that closes without close_notify has simply ended its keep-alive connection.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  if (SSL_CTX_use_certificate_file(context.get(), certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context.get()) != 1) {
    error = "cannot load the server certificate: " + OpenSslError();
    return nullptr;
  }
  return context;
}

bool TlsHttpServer::process_and_close_socket(socket_t sock) {
  BlockSigpipeOnThisThread();
  const auto readTimeout = ToMilliseconds(read_timeout_sec_, read_timeout_usec_);
  const auto writeTimeout = ToMilliseconds(write_timeout_sec_, write_timeout_usec_);
  SetSocketTimeouts(sock, readTimeout, writeTimeout);
  SendWithoutDelay(sock);

  // Every wait on the socket from here on is a poll with a bound, so a client that stalls or
  // trickles its bytes cannot hold this worker past the deadlines.
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL, 0) | O_NONBLOCK);

  bool served = false;
  SslPtr ssl(SSL_new(m_context.get()));
  if (ssl && SSL_set_fd(ssl.get(), sock) == 1 &&
      TlsConnection::Accept(ssl.get(), sock, readTimeout, m_limits.requestDeadline)) {
    m_connections.fetch_add(1);
    TlsConnection connection(sock, ssl.get(), readTimeout, writeTimeout, m_limits.requestDeadline,
                             m_limits.maxHeadBytes);
    Serve(connection);
    if (!connection.Dropped()) SSL_shutdown(ssl.get());
    if (connection.ClosesAfterAnswer() && !connection.Dropped()) LingerAfterRefusal(sock);
    served = true;
  }
  ERR_clear_error();
  ssl.reset();
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

void TlsHttpServer::Serve(TlsConnection& connection) {
  const auto idleTimeout = ToMilliseconds(keep_alive_timeout_sec_, 0);
  const auto stopping = [this] { return m_stop.Raised(); };
  for (size_t served = 0; served < keep_alive_max_count_; ++served) {
    if (!connection.WaitForRequest(idleTimeout, stopping)) return;
    connection.StartHeaderCapture();
    const bool lastRequest = keep_alive_max_count_ != kRequestsPerConnection && served + 1 == keep_alive_max_count_;
    bool connectionClosed = false;
    const bool answered =
        process_request(connection, lastRequest, connectionClosed, [&connection](httplib::Request& request) {
          connection.FinishHeaderCapture();
          request.ssl = connection.Ssl();
          request.ranges.clear();
          // A request without Content-Length or chunked encoding has no body (RFC 9112 6.3), but
          // cpp-httplib would wait for one until the read timeout. Clients send such POSTs when
          // they follow a redirect and drop the body.
          if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
            request.set_header("Content-Length", "0");
          }
        });
    const bool sent = connection.FinishAnswer();
    if (!answered || !sent || connectionClosed || connection.Dropped() || connection.ClosesAfterAnswer()) {
      return;
    }
  }
}

}  // namespace orrin::accountserver
