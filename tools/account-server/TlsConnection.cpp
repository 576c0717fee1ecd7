/*
 * Wraps one accepted socket and its OpenSSL session as a byte stream with time limits for an HTTP
 * server. Accept runs the handshake under a deadline, and the constructor stores the object in the
 * SSL's ex-data so that Of can find it from an SSL pointer. For each request the caller calls
 * StartHeaderCapture, which starts the request deadline, records incoming bytes and holds back the
 * first written piece of the answer. FinishHeaderCapture parses the recorded head, and
 * FinishAnswer lifts the deadline and sends anything held. Drop shuts the socket and makes every
 * later read and write fail.
 */
#include "TlsConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>

namespace orrin::accountserver {
namespace {

constexpr std::chrono::milliseconds kStopPollInterval{50};

int ConnectionIndex() {
  // A function-local static is set up once, even when threads race, so every connection shares one
  // ex-data slot.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  // For any other address family, ip becomes empty and port is left as it was.
  ip = text;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Splits a request head (request line, header lines, blank line) into its header lines.
HeaderList ParseHeaderLines(std::string_view head) {
  HeaderList headers;
  bool requestLine = true;
  while (!head.empty()) {
    const auto end = head.find('\n');
    std::string_view line = head.substr(0, end);
    // A last line without a newline is still handled.
    head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 1);
    // Lines may end in CRLF or in a bare LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (requestLine) {
      requestLine = false;
      continue;
    }
    // The blank line ends the head; any body bytes captured after it are ignored.
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Example: "Host:  a.b " becomes ("Host", "a.b"). Names keep their case and are not trimmed.
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  }
  return headers;
}

// SSL_read and SSL_write take an int, so larger sizes are handled as INT_MAX-sized pieces.
int Clamp(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

bool PollSocket(int socket, short events, std::chrono::milliseconds timeout) {
  pollfd descriptor{socket, events, 0};
  int ready = 0;
  do {
    // A negative timeout becomes 0, because -1 would make poll wait forever. After EINTR the full
    // timeout starts again.
    ready = ::poll(&descriptor, 1, static_cast<int>(std::max<int64_t>(timeout.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The direction an SSL call that returned `result` waits for; 0 when it cannot be retried.
short RetryEvents(SSL* ssl, int result) {
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return POLLIN;
    case SSL_ERROR_WANT_WRITE:
      return POLLOUT;
    default:
      return 0;
  }
}

}  // namespace

bool TlsConnection::Accept(SSL* ssl, int socket, std::chrono::milliseconds readTimeout,
                           std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const int result = SSL_accept(ssl);
    if (result == 1) return true;
    const short events = RetryEvents(ssl, result);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Each wait is the shorter of readTimeout and what is left. Example: with a 10 s deadline and
    // a 5 s readTimeout, the waits are at most 5 s and then whatever remains.
    if (events == 0 || left.count() <= 0 || !PollSocket(socket, events, std::min(readTimeout, left))) {
      return false;
    }
  }
}

TlsConnection::TlsConnection(int socket, SSL* ssl, std::chrono::milliseconds readTimeout,
                             std::chrono::milliseconds writeTimeout, std::chrono::milliseconds requestDeadline,
                             size_t maxHeadBytes)
    : m_socket(socket),
      m_ssl(ssl),
      m_readTimeout(readTimeout),
      m_writeTimeout(writeTimeout),
      m_requestDeadline(requestDeadline),
      m_maxHeadBytes(maxHeadBytes) {
  // Callbacks that only get the SSL pointer reach this object through Of.
  SSL_set_ex_data(m_ssl, ConnectionIndex(), this);
}

// After this, Of returns null for an SSL that outlives the object.
TlsConnection::~TlsConnection() { SSL_set_ex_data(m_ssl, ConnectionIndex(), nullptr); }

TlsConnection* TlsConnection::Of(const SSL* ssl) {
  if (ssl == nullptr) return nullptr;
  return static_cast<TlsConnection*>(SSL_get_ex_data(ssl, ConnectionIndex()));
}

bool TlsConnection::Poll(short events, std::chrono::milliseconds timeout) const {
  return PollSocket(m_socket, events, timeout);
}

std::chrono::milliseconds TlsConnection::BeforeDeadline(std::chrono::milliseconds timeout) const {
  // max means no request is in progress, so only the given timeout limits the wait.
  if (m_deadline == std::chrono::steady_clock::time_point::max()) return timeout;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
  // Example: with 2 s left and a 5 s timeout the wait is 2 s; once the deadline has passed it is
  // 0.
  return std::clamp(left, std::chrono::milliseconds::zero(), timeout);
}

bool TlsConnection::WaitToRetry(int result, std::chrono::milliseconds timeout, bool reading) const {
  const short events = RetryEvents(m_ssl, result);
  if (events == 0) return false;
  // Only reads are bound by the request deadline; writes wait at most writeTimeout each time.
  const auto bound = reading ? BeforeDeadline(timeout) : timeout;
  return bound.count() > 0 && Poll(events, bound);
}

bool TlsConnection::is_readable() const {
  // Bytes already decrypted inside SSL do not show up to poll on the socket, so they are checked
  // first.
  return !m_dropped && (SSL_has_pending(m_ssl) == 1 || Poll(POLLIN, BeforeDeadline(m_readTimeout)));
}

bool TlsConnection::is_writable() const { return !m_dropped && Poll(POLLOUT, m_writeTimeout); }

ssize_t TlsConnection::read(char* ptr, size_t size) {
  // Any held answer bytes go out before the next read; if sending them fails, the read fails too.
  if (!SendHeld()) return -1;
  for (;;) {
    if (m_dropped) return -1;
    if (BeforeDeadline(m_readTimeout).count() <= 0) {
      // Too slow: the connection ends here, with no answer that would invite the next request.
      Drop();
      return -1;
    }
    const int received = SSL_read(m_ssl, ptr, Clamp(size));
    if (received > 0) {
      if (m_capturing) {
        m_captured.append(ptr, static_cast<size_t>(received));
        // Everything read during capture counts, including body bytes that arrive in the same
        // piece, so a larger stream drops the connection.
        if (m_captured.size() > m_maxHeadBytes) {
          Drop();
          return -1;
        }
      }
      return received;
    }
    // ZERO_RETURN is the peer's TLS close, reported as end of stream.
    if (SSL_get_error(m_ssl, received) == SSL_ERROR_ZERO_RETURN) return 0;
    if (!WaitToRetry(received, m_readTimeout, true)) return -1;
  }
}

ssize_t TlsConnection::write(const char* ptr, size_t size) {
  if (m_dropped) return -1;
  // While holding, the first non-empty write is only stored, yet it is reported as written in
  // full.
  if (m_holding && m_held.empty() && size > 0) {
    m_held.assign(ptr, size);
    // The result is capped at SSIZE_MAX so that it fits the signed return type.
    return static_cast<ssize_t>(std::min<size_t>(size, SSIZE_MAX));
  }
  if (!m_held.empty()) {
    // The held status line and headers leave together with this first piece of the body.
    m_holding = false;
    m_held.append(ptr, size);
    const bool sent = WriteAll(m_held.data(), m_held.size());
    m_held.clear();
    return sent ? static_cast<ssize_t>(std::min<size_t>(size, SSIZE_MAX)) : -1;
  }
  // Once anything has been written directly, holding ends for the rest of the answer.
  m_holding = false;
  return WriteAll(ptr, size) ? static_cast<ssize_t>(std::min<size_t>(size, SSIZE_MAX)) : -1;
}

// SSL_write on the non-blocking socket either takes a whole piece or asks to be called again with
// the same bytes once the socket is ready.
bool TlsConnection::WriteAll(const char* bytes, size_t size) {
  while (size > 0) {
    if (m_dropped) return false;
    const int sent = SSL_write(m_ssl, bytes, Clamp(size));
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    // The retry passes the same pointer and length, as SSL_write requires after WANT_READ or
    // WANT_WRITE.
    if (!WaitToRetry(sent, m_writeTimeout, false)) return false;
  }
  return true;
}

bool TlsConnection::SendHeld() {
  if (m_held.empty()) return true;
  const bool sent = WriteAll(m_held.data(), m_held.size());
  // The held bytes are cleared even when sending fails, so they are never sent twice.
  m_held.clear();
  return sent;
}

bool TlsConnection::FinishAnswer() {
  m_holding = false;
  // Without this, the idle time between keep-alive requests would still count against the old
  // request's deadline.
  m_deadline = std::chrono::steady_clock::time_point::max();
  return SendHeld();
}

void TlsConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // If getpeername fails, ip and port keep the values the caller passed in.
  if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    AddressOf(address, ip, port);
  }
}

void TlsConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    AddressOf(address, ip, port);
  }
}

int TlsConnection::socket() const { return m_socket; }

bool TlsConnection::WaitForRequest(std::chrono::milliseconds idleTimeout, const std::function<bool()>& stopping) const {
  if (SSL_has_pending(m_ssl) == 1) return true;
  // Example: a 5 s idle timeout gives up to 100 polls of 50 ms, with stopping checked before each.
  // An idle timeout of 0 returns false without polling.
  for (auto waited = std::chrono::milliseconds::zero(); waited < idleTimeout; waited += kStopPollInterval) {
    if (stopping()) return false;
    if (Poll(POLLIN, std::min(kStopPollInterval, idleTimeout - waited))) return true;
  }
  return false;
}

void TlsConnection::StartHeaderCapture() {
  // The deadline starts now and covers both the head and the body of the request.
  m_deadline = std::chrono::steady_clock::now() + m_requestDeadline;
  m_holding = true;
  m_held.clear();
  m_captured.clear();
  m_requestHeaders.clear();
  m_capturing = true;
}

void TlsConnection::FinishHeaderCapture() {
  m_capturing = false;
  // The head is parsed only once it is complete, and the raw bytes are then released.
  m_requestHeaders = ParseHeaderLines(m_captured);
  m_captured.clear();
}

void TlsConnection::Drop() {
  // Dropping twice does nothing; shutdown ends both directions but leaves the descriptor open.
  if (m_dropped) return;
  m_dropped = true;
  m_held.clear();
  ::shutdown(m_socket, SHUT_RDWR);
}

}  // namespace orrin::accountserver
