/*
 * Runs a private nginx for download tests. Start picks a loopback port, writes a configuration
 * whose logs and temporary files all live in work_, spawns nginx in the foreground and waits until
 * it accepts. Stop, also run by the destructor, ends it with SIGTERM and then SIGKILL. AccessLog
 * and Requests read the access log, written in the fixed "method uri status ..." format the
 * configuration sets.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orrin::test {

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A port on 127.0.0.1 that was free a moment ago.
int FreePort() {
  // Binding to port 0 lets the kernel choose; the socket is closed straight away, so nginx binds
  // the port afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A successful connect means something listens on the port; Start uses this as its readiness
  // signal.
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// An empty result signals that the fixed nginx path is missing or not executable.
std::string NginxServer::Program() { return ::access(kNginx, X_OK) == 0 ? kNginx : std::string(); }

NginxServer::NginxServer(std::string root, Options options) : root_(std::move(root)), options_(std::move(options)) {
  Start();
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::Url(const std::string& path) const {
  return std::string(Tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// TLS needs both a certificate and a key; with either missing the server speaks plain HTTP.
bool NginxServer::Tls() const { return !options_.certificateFile.empty() && !options_.keyFile.empty(); }

void NginxServer::WriteConfiguration() const {
  const std::string& dir = work_.Path();
  std::ostringstream conf;
  // As root the workers would otherwise run as "nobody" and might not read the served folder.
  if (::geteuid() == 0) {
    conf << "user root;\n";
  }
  // Every log and temporary path points into the work folder, so nginx writes nothing outside it.
  conf << "worker_processes 1;\n"
       << "error_log " << dir << "/error.log;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  log_format orrin escape=none '$request_method $uri $status range=$http_range if-range=$http_if_range "
          "sent=$body_bytes_sent protocol=$server_protocol';\n"
       << "  access_log " << dir << "/access.log orrin;\n"
       << "  client_body_temp_path " << dir << "/client_body;\n"
       << "  proxy_temp_path " << dir << "/proxy;\n"
       << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
       << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
       << "  scgi_temp_path " << dir << "/scgi;\n"
       << "  default_type application/octet-stream;\n"
       << "  server {\n"
       << "    listen 127.0.0.1:" << port_ << (Tls() ? " ssl" : "") << (Tls() && options_.http2 ? " http2" : "")
       << ";\n";
  if (Tls()) {
    conf << "    ssl_certificate " << options_.certificateFile << ";\n"
         << "    ssl_certificate_key " << options_.keyFile << ";\n";
  }
  // max_ranges 0 makes nginx ignore Range headers; directives is copied verbatim into the server
  // block.
  conf << "    root " << root_ << ";\n"
       << (options_.ignoreRanges ? "    max_ranges 0;\n" : "") << "    " << options_.directives << "\n"
       << "  }\n"
       << "}\n";
  std::ofstream(dir + "/nginx.conf") << conf.str();
}

void NginxServer::Start() {
  if (Program().empty()) {
    startError_ = std::string(kNginx) + " is not installed (Debian package nginx-light)";
    return;
  }
  port_ = FreePort();
  if (port_ == 0) {
    startError_ = "no free port on 127.0.0.1";
    return;
  }
  WriteConfiguration();
  const std::string dir = work_.Path();
  const std::string prefix = dir + "/";
  const std::string conf = dir + "/nginx.conf";
  const std::string errorLog = dir + "/error.log";
  // "daemon off" keeps the master as the spawned child, so pid_ can be waited on and signalled
  // directly.
  const std::string globals = "daemon off; master_process on; pid " + dir + "/nginx.pid;";
  std::vector<std::string> arguments = {kNginx, "-p", prefix, "-e", errorLog, "-c", conf, "-g", globals};
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdout and stderr both go to stdout.log, which is quoted when nginx exits during start.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir + "/stdout.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int spawned = ::posix_spawn(&pid_, kNginx, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    startError_ = "nginx could not be started";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // A child that already exited failed to start; its logs become startError_.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      startError_ = "nginx ended at start: " + ReadFile(dir + "/stdout.log") + ReadFile(errorLog);
      return;
    }
    if (Accepts(port_)) {
      running_ = true;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // On this time-out pid_ stays set and running_ false, so Stop still terminates the process.
  startError_ = "nginx did not accept connections within 10 s: " + ReadFile(errorLog);
}

void NginxServer::Stop() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  // Polls every 10 ms for up to 10 s after SIGTERM, then kills it and waits without WNOHANG.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      (void)::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = -1;
  running_ = false;
}

std::vector<std::string> NginxServer::AccessLog(size_t expectedLines) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(work_.File("access.log")));
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    // nginx may log a request after its answer has been sent, so the file is re-read until
    // expectedLines lines exist or 10 s pass, whichever comes first.
    if (lines.size() >= expectedLines || std::chrono::steady_clock::now() > deadline) {
      return lines;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

int NginxServer::Requests(const std::string& method, const std::string& path) const {
  // The trailing space keeps "/a" from matching "/ab"; the log line starts "$request_method $uri
  // ", so "GET /a " matches only that path.
  const std::string start = method + " " + path + " ";
  int count = 0;
  for (const std::string& line : AccessLog()) {
    count += line.rfind(start, 0) == 0 ? 1 : 0;
  }
  return count;
}

void SetModificationTime(const std::string& path, long seconds) {
  // Access and modification times are both set to `seconds` since the epoch; flags 0 follow
  // symlinks, and a failure is ignored.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace orrin::test
