#pragma once
// A real nginx serving the files of a folder over plain HTTP on 127.0.0.1, the way a game's
// package host serves them (ETag, Last-Modified, ranges), for the downloader's tests. It runs as
// one foreground process of its own (no daemon, no worker processes) in a temporary prefix and is
// stopped and reaped when this object goes. Requests are counted from its access log.
//
// Threading: the owning test's thread; the counting functions may be called from any thread.

#include <sys/types.h>

#include <string>

#include "support/TempDir.h"

namespace orrin::test {

class StaticPackageServer {
 public:
  // `directives` are added to the server block as they are (for example "max_ranges 0;").
  explicit StaticPackageServer(std::string directives = "");
  ~StaticPackageServer();
  StaticPackageServer(const StaticPackageServer&) = delete;
  StaticPackageServer& operator=(const StaticPackageServer&) = delete;

  // Starts nginx and waits (up to 10 s) until it answers; false when it could not be started.
  [[nodiscard]] bool Start();
  // The folder whose files are served at "/<name>".
  [[nodiscard]] std::string Root() const { return prefix_.File("root"); }
  [[nodiscard]] std::string Url(const std::string& name) const;
  // How many requests with `method` ("GET", "HEAD") for "/<name>" nginx has logged.
  [[nodiscard]] int Requests(const std::string& method, const std::string& name) const;
  // nginx's own error log, for a failure message.
  [[nodiscard]] std::string ErrorLog() const;

 private:
  bool StartOnce();
  void Stop();

  TempDir prefix_;
  std::string directives_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace orrin::test
