#pragma once
// A small HTTP proxy on 127.0.0.1 for tests in which the proxy is the only way out: it answers
// "CONNECT host:port" with a tunnel and forwards plain "GET/HEAD http://host:port/path" requests,
// but only for the host names it was told about, each of which it reaches at 127.0.0.1 (the port
// of the request kept). Such a name (say "packages.orrin-test.invalid") resolves nowhere else, so
// a transfer that bypasses the proxy fails. Any other target is answered 502.
//
// One listening thread and one thread per connection; every wait is bounded by the stop pipe and a
// 30 s idle limit. The destructor stops all of them and joins them. The counters may be read from
// any thread.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orrin::test {

class ConnectProxy {
 public:
  explicit ConnectProxy(std::set<std::string> hostNames);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  [[nodiscard]] bool IsListening() const { return listener_ >= 0; }
  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port>", for http_proxy and https_proxy.
  [[nodiscard]] std::string Address() const;

  // The requests forwarded so far, each as "<METHOD> <target>" ("CONNECT host:443",
  // "GET http://host:80/path"); refused ones are not listed.
  [[nodiscard]] std::vector<std::string> Forwarded() const;
  // How many forwarded requests used `method`.
  [[nodiscard]] int Count(const std::string& method) const;

 private:
  void AcceptLoop();
  void Serve(int client);
  void Record(const std::string& line);

  std::set<std::string> hostNames_;
  int listener_ = -1;
  int port_ = 0;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> forwarded_;  // guarded by mutex_
  std::vector<std::thread> workers_;    // guarded by mutex_
  std::thread acceptor_;
};

}  // namespace orrin::test
