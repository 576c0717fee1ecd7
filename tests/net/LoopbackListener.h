#pragma once
// A one-connection TCP listener on 127.0.0.1 that records what a client sends and answers with a
// fixed reply: a stand-in for a proxy or a plain HTTP server whose behaviour the account server
// does not offer.
//
// Its thread accepts one connection, reads until an HTTP request head is complete (or, for a binary
// protocol such as a SOCKS greeting or a TLS hello, until the first bytes have arrived), sends the
// reply and closes. Every wait inside is bounded, so the thread always ends by itself; destroying
// the listener ends a wait for a connection at once.

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace orrin::net::test {

class LoopbackListener {
 public:
  explicit LoopbackListener(std::string reply);
  ~LoopbackListener();  // stops accepting, then joins the thread (which ends within its own time limits)
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  [[nodiscard]] bool IsListening() const { return socket_ >= 0; }
  [[nodiscard]] int Port() const { return port_; }
  // The bytes received on the connection; empty when none came within `timeout`.
  [[nodiscard]] std::string Received(std::chrono::milliseconds timeout = std::chrono::seconds{10});
  // Whether a client has connected, even one that sent nothing (a client waiting for a server's
  // greeting). Ask after Received has waited, so an accepted connection has been seen.
  [[nodiscard]] bool Accepted() const { return accepted_.load(); }

 private:
  void Serve(std::string reply);

  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> accepted_{false};
  std::promise<std::string> receivedPromise_;
  std::future<std::string> received_;
  std::thread thread_;
};

}  // namespace orrin::net::test
