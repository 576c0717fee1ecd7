#pragma once
// A real nginx (Debian's /usr/sbin/nginx) serving a folder on 127.0.0.1, for tests that must meet a
// real web server: its ETag and Last-Modified, its If-Range handling, its 206 with Content-Range
// and, with ranges switched off, its whole-body 200 to a ranged request. Plain HTTP by default;
// with a certificate, HTTPS with HTTP/1.1 only or also HTTP/2 (offered by ALPN).
//
// The server runs in the foreground as a child process with everything of its own (configuration,
// pid file, logs, temporary folders) in a temporary folder. Its access log has one line per request:
//   <method> <uri> <status> range=<Range> if-range=<If-Range> sent=<body bytes> protocol=<HTTP/1.1|HTTP/2.0>
// (a header that was not sent reads "-"). The constructor waits (at most 10 s) until the port
// accepts connections; the destructor stops the server and waits for it (SIGKILL after 10 s).
// One thread uses an object.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace orrin::test {

class NginxServer {
 public:
  struct Options {
    // "max_ranges 0": a Range is ignored and the whole file comes with 200, as many CDNs do.
    bool ignoreRanges = false;
    // Added to the server block as they are, for example "limit_rate 1m;".
    std::string directives{};
    // With both PEM files: HTTPS instead of plain HTTP, and HTTP/2 besides HTTP/1.1 when `http2`.
    std::string certificateFile{};
    std::string keyFile{};
    bool http2 = false;
  };

  // The nginx program, or empty when it is not installed (skip the test then).
  [[nodiscard]] static std::string Program();

  // Serves the files of `root` (which must stay until the object is gone).
  NginxServer(std::string root, Options options);
  explicit NginxServer(std::string root) : NginxServer(std::move(root), Options{}) {}
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Whether the server runs and accepts connections; when not, StartError says why.
  [[nodiscard]] bool Running() const { return running_; }
  [[nodiscard]] const std::string& StartError() const { return startError_; }
  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port><path>" ("https://" with a certificate)
  [[nodiscard]] std::string Url(const std::string& path) const;
  // The access log's lines. nginx writes a line only after the answer has gone out, so a client may
  // be done before its line is there: waits (at most 10 s) until at least `expectedLines` are.
  [[nodiscard]] std::vector<std::string> AccessLog(size_t expectedLines = 0) const;
  // How many requests with `method` ("GET", "HEAD") for `path` ("/name") the access log holds now
  // (a request whose answer is still going out is not there yet).
  [[nodiscard]] int Requests(const std::string& method, const std::string& path) const;

 private:
  [[nodiscard]] bool Tls() const;
  void Start();
  void WriteConfiguration() const;
  void Stop();

  TempDir work_;
  std::string root_;
  Options options_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
  std::string startError_;
};

// Gives the file at `path` the modification time `seconds` since the epoch: nginx's ETag and
// Last-Modified derive from it, so two versions of a file of the same size differ by it.
void SetModificationTime(const std::string& path, long seconds);

}  // namespace orrin::test
