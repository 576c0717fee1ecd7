/*
 * Runs a private nginx for tests on a loopback port, inside a temporary prefix that holds its
 * config, logs, temp and served root folders. Start calls StartOnce up to five times. Each attempt
 * asks the system for a free port, writes a config for that port, spawns nginx in the foreground
 * and polls until it accepts a connection or exits. Stop sends SIGTERM and reaps the child.
 * Request counts are read back from the access log.
 */
#include "download/StaticPackageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace orrin::test {

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port the system has just handed out on 127.0.0.1, free again (nginx may still lose it to
// another program; Start then tries another).
int FreePort() {
  // Binding with port 0, left zero by the value-initialised address, makes the kernel choose one;
  // 0 is returned on any failure.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Answers(int port) {
  // SOCK_CLOEXEC keeps these probe sockets out of the nginx child spawned while they may be open.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

StaticPackageServer::StaticPackageServer(std::string directives) : directives_(std::move(directives)) {
  // Both folders must exist before the config names them; an existing folder just makes mkdir fail
  // harmlessly.
  mkdir(prefix_.File("root").c_str(), 0755);
  mkdir(prefix_.File("temp").c_str(), 0700);
}

StaticPackageServer::~StaticPackageServer() { Stop(); }

bool StaticPackageServer::Start() {
  // Five attempts, each with a new port, cover the case where another program took the port in the
  // meantime.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (StartOnce()) return true;
  }
  return false;
}

bool StaticPackageServer::StartOnce() {
  port_ = FreePort();
  if (port_ == 0) return false;
  const std::string p = prefix_.Path();
  std::ostringstream conf;
  // With daemon and master process off, the spawned pid is nginx itself, so kill and waitpid reach
  // it. `directives_` is inserted verbatim inside the server block; an invalid one makes nginx
  // exit, which the poll below detects.
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
       << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n  access_log " << p << "/access.log;\n"
       << "  client_body_temp_path " << p << "/temp;\n  proxy_temp_path " << p << "/temp;\n"
       << "  fastcgi_temp_path " << p << "/temp;\n  uwsgi_temp_path " << p << "/temp;\n"
       << "  scgi_temp_path " << p << "/temp;\n"
       << "  types { application/zip zip; }\n"
       << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << Root() << ";\n    " << directives_
       << "\n  }\n}\n";
  WriteFile(prefix_.File("nginx.conf"), conf.str());
  std::string program = kNginx;
  std::string prefixFlag = "-p", prefixValue = p + "/", confFlag = "-c", confValue = prefix_.File("nginx.conf");
  // -e sets the error log before the config is read, so early start-up errors also land in the
  // prefix.
  std::string errorFlag = "-e", errorValue = prefix_.File("error.log");
  std::vector<char*> argv{program.data(), prefixFlag.data(), prefixValue.data(), confFlag.data(),
                          confValue.data(), errorFlag.data(), errorValue.data(), nullptr};
  if (posix_spawn(&pid_, kNginx, nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return false;
  }
  // Polls every 10 ms for up to 10 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Answers(port_)) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: the port was taken, or the set-up is wrong
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On timeout the child is still running, so it is terminated and reaped.
  Stop();
  return false;
}

void StaticPackageServer::Stop() {
  // The guard makes Stop a no-op after a failed start or a second call, such as from the
  // destructor.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string StaticPackageServer::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

int StaticPackageServer::Requests(const std::string& method, const std::string& name) const {
  std::istringstream log(ReadFile(prefix_.File("access.log")));
  // The leading quote anchors the match at the logged request line, and the trailing space stops
  // "/a.zip" from matching "/a.zip.part" or a request with a query string.
  const std::string needle = "\"" + method + " /" + name + " ";
  int count = 0;
  for (std::string line; std::getline(log, line);) {
    count += line.find(needle) != std::string::npos ? 1 : 0;
  }
  return count;
}

std::string StaticPackageServer::ErrorLog() const { return ReadFile(prefix_.File("error.log")); }

}  // namespace orrin::test
