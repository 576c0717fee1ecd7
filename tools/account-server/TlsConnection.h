#pragma once

// One accepted TLS connection, seen by cpp-httplib as its Stream. Besides reading and writing, it
// keeps the header block of the request being parsed exactly as it arrived (cpp-httplib itself
// keeps headers in a map sorted by name), and it can be dropped: closed at once with no answer.
//
// cpp-httplib writes an answer's status line and headers, then its body, as two writes. The
// connection holds the first write of each answer back and sends it together with the next one, so
// a short answer leaves in one TLS record and one TCP segment; whatever is held goes out before the
// connection reads again (an interim "100 Continue") and when the answer is finished.
//
// The socket is non-blocking: every wait is a poll with a bound. Reading a request (from
// StartHeaderCapture on) also stops at the request's deadline, and a request head longer than its
// limit fails, so a client that trickles its bytes or sends endless header lines is cut off.
//
// Threading: a connection is served by one pool thread from accept to close; every method runs on
// that thread, including Drop, which request handlers call.

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orrin::accountserver {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class TlsConnection final : public httplib::Stream {
 public:
  // `ssl` has completed its handshake on the non-blocking `socket`.
  TlsConnection(int socket, SSL* ssl, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout,
                std::chrono::milliseconds requestDeadline, size_t maxHeadBytes);
  ~TlsConnection() override;
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // The connection a request arrived on, from the SSL handle cpp-httplib hands to handlers.
  [[nodiscard]] static TlsConnection* Of(const SSL* ssl);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override;

  [[nodiscard]] SSL* Ssl() const { return m_ssl; }

  // Waits up to idleTimeout for the first bytes of another request; false on timeout or once
  // stopping() says so (it is asked every few tens of milliseconds).
  [[nodiscard]] bool WaitForRequest(std::chrono::milliseconds idleTimeout, const std::function<bool()>& stopping) const;

  // Bytes read after StartHeaderCapture are kept until FinishHeaderCapture, which turns the request
  // line and header lines among them into RequestHeaders(). StartHeaderCapture also starts the
  // request's deadline.
  void StartHeaderCapture();
  void FinishHeaderCapture();
  // The header lines of the current request in arrival order, names as sent.
  [[nodiscard]] const HeaderList& RequestHeaders() const { return m_requestHeaders; }

  // Sends what is still held of the current answer; false when that fails. The next request's
  // StartHeaderCapture starts holding again.
  [[nodiscard]] bool FinishAnswer();

  // Closes the connection without an answer; every later read or write fails.
  void Drop();
  [[nodiscard]] bool Dropped() const { return m_dropped; }

  // The current answer is the connection's last one (a request whose rest is not read).
  void CloseAfterAnswer() { m_closeAfterAnswer = true; }
  [[nodiscard]] bool ClosesAfterAnswer() const { return m_closeAfterAnswer; }

  // Runs the server side of the TLS handshake on the non-blocking socket of `ssl`; false when it
  // fails or does not finish within `deadline` (each wait for the peer at most `readTimeout`).
  [[nodiscard]] static bool Accept(SSL* ssl, int socket, std::chrono::milliseconds readTimeout,
                                   std::chrono::milliseconds deadline);

 private:
  [[nodiscard]] bool Poll(short events, std::chrono::milliseconds timeout) const;
  // After an SSL call returned `result`: waits until it can be retried (at most `timeout`, and for
  // reads not past the request's deadline); false when it cannot be.
  [[nodiscard]] bool WaitToRetry(int result, std::chrono::milliseconds timeout, bool reading) const;
  // What is left of `timeout` before the request's deadline; zero once it has passed.
  [[nodiscard]] std::chrono::milliseconds BeforeDeadline(std::chrono::milliseconds timeout) const;
  // Writes all of `bytes` as one piece; false when the connection fails.
  [[nodiscard]] bool WriteAll(const char* bytes, size_t size);
  [[nodiscard]] bool SendHeld();

  int m_socket;
  SSL* m_ssl;
  std::chrono::milliseconds m_readTimeout;
  std::chrono::milliseconds m_writeTimeout;
  std::chrono::milliseconds m_requestDeadline;
  size_t m_maxHeadBytes;
  std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
  bool m_closeAfterAnswer = false;
  bool m_capturing = false;
  std::string m_captured;
  HeaderList m_requestHeaders;
  bool m_dropped = false;
  bool m_holding = false;  // the first write of the current answer is held back in m_held
  std::string m_held;
};

}  // namespace orrin::accountserver
