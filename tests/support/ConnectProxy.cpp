#include "support/ConnectProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace orrin::test {

namespace {

// Bounds every poll, so a peer that stops talking ends its connection after 30 s instead of
// pinning a worker until shutdown.
constexpr int kIdleLimitMs = 30000;
// Cap on the buffered request head; Serve checks it before each read, so up to one 4096-byte read
// more may be held.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// Waits until `fd` is readable or the stop pipe is; false on stop, idle time-out or error.
bool WaitReadable(int fd, int stopFd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  const int ready = ::poll(fds, 2, kIdleLimitMs);
  // Any event on the stop pipe counts as stop, even when the socket is readable too; POLLHUP and
  // POLLERR count as readable so the following recv reports the close or error.
  return ready > 0 && fds[1].revents == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into a failed send rather than SIGPIPE; partial
    // sends are resumed by the loop.
    const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool SendAll(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Copies bytes both ways until either side closes, the proxy stops or nothing moves for a while.
void Relay(int a, int b, int stopFd) {
  char buffer[64 * 1024];
  for (;;) {
    pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // A time-out, a poll error or the stop pipe ends the relay; nothing ever reads the pipe, so
    // its byte stays pending and each relay sees it.
    if (::poll(fds, 3, kIdleLimitMs) <= 0 || fds[2].revents != 0) {
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      // A zero-byte recv means that side closed; the relay then returns and the caller closes both
      // sockets.
      if (got <= 0 || !SendAll(fds[1 - i].fd, buffer, static_cast<size_t>(got))) {
        return;
      }
    }
  }
}

// "host:port" split; false when the port is missing or not a number.
bool SplitHostPort(const std::string& authority, std::string& host, int& port) {
  // rfind takes the last colon, so "Host:8080" gives host "host" and port 8080; the host is
  // lowercased to match the lowercase names in hostNames_.
  const size_t colon = authority.rfind(':');
  if (colon == std::string::npos) {
    return false;
  }
  host = authority.substr(0, colon);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  const char* first = authority.data() + colon + 1;
  const char* last = authority.data() + authority.size();
  const auto [end, error] = std::from_chars(first, last, port);
  // from_chars must consume every character and the port must be 1..65535, so "host:80x", "host:"
  // and "host:0" are all refused.
  return error == std::errc() && end == last && port > 0 && port < 65536;
}

}  // namespace

ConnectProxy::ConnectProxy(std::set<std::string> hostNames) : hostNames_(std::move(hostNames)) {
  // If the pipe or the listener cannot be made, listener_ stays -1, no acceptor starts and
  // IsListening reports false.
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) {
      ::close(fd);
    }
    return;
  }
  listener_ = fd;
  port_ = ntohs(address.sin_port);
  // Started last, after listener_ and port_ are set, because AcceptLoop reads listener_.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ConnectProxy::~ConnectProxy() {
  // The acceptor is joined before workers_ is taken, so no worker can be added after the swap.
  stopping_ = true;
  if (stopPipe_[1] >= 0) {
    (void)::write(stopPipe_[1], "x", 1);
  }
  if (acceptor_.joinable()) {
    acceptor_.join();
  }
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  // Descriptors are closed only after every thread has joined, since those threads poll the
  // listener and the stop pipe.
  for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

std::string ConnectProxy::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::Forwarded() const {
  std::lock_guard lock(mutex_);
  return forwarded_;
}

int ConnectProxy::Count(const std::string& method) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(forwarded_.begin(), forwarded_.end(), [&method](const std::string& line) {
    return line.rfind(method + " ", 0) == 0;
  }));
}

void ConnectProxy::Record(const std::string& line) {
  std::lock_guard lock(mutex_);
  forwarded_.push_back(line);
}

void ConnectProxy::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // Blocks without a time-out; only a connection or the stop byte wakes it.
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0) {
      return;
    }
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      continue;
    }
    // Held while emplacing so the destructor's swap of workers_ cannot run concurrently; each
    // worker closes its own client socket after Serve returns.
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] {
      Serve(client);
      ::close(client);
    });
  }
}

void ConnectProxy::Serve(int client) {
  // The request head, and whatever followed it in the same reads.
  std::string received;
  size_t headEnd = std::string::npos;
  char buffer[4096];
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    // A head over kMaxHeadBytes without a blank line, a stop or an idle peer all drop the
    // connection without an answer.
    if (received.size() > kMaxHeadBytes || !WaitReadable(client, stopPipe_[0])) {
      return;
    }
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return;
    }
    received.append(buffer, static_cast<size_t>(got));
  }
  const std::string head = received.substr(0, headEnd + 4);
  // Bytes read past the head, such as a TLS ClientHello sent right after CONNECT, are kept and
  // forwarded upstream before relaying.
  const std::string rest = received.substr(headEnd + 4);
  const size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t firstSpace = requestLine.find(' ');
  const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
    (void)SendAll(client, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::string method = requestLine.substr(0, firstSpace);
  const std::string target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string version = requestLine.substr(secondSpace + 1);

  std::string authority = target;
  std::string path;
  if (method != "CONNECT") {
    constexpr std::string_view kScheme = "http://";
    if (target.rfind(kScheme, 0) != 0) {
      (void)SendAll(client, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
      return;
    }
    const size_t slash = target.find('/', kScheme.size());
    authority = target.substr(kScheme.size(), slash == std::string::npos ? std::string::npos : slash - kScheme.size());
    path = slash == std::string::npos ? "/" : target.substr(slash);
    if (authority.find(':') == std::string::npos) {
      authority += ":80";
    }
  }
  std::string host;
  int port = 0;
  const int upstream = SplitHostPort(authority, host, port) && hostNames_.count(host) != 0 ? ConnectLoopback(port) : -1;
  if (upstream < 0) {
    (void)SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // Recorded only once the upstream connection succeeded, so refused targets never appear in
  // Forwarded or Count.
  Record(method + " " + target);
  if (method == "CONNECT") {
    if (SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") && SendAll(upstream, rest)) {
      Relay(client, upstream, stopPipe_[0]);
    }
  } else {
    // The same request in origin form, on a connection that ends with the answer.
    std::string forwarded = method + " " + path + " " + version + "\r\n";
    size_t from = lineEnd + 2;
    while (from < headEnd) {
      const size_t end = head.find("\r\n", from);
      const std::string line = head.substr(from, end - from);
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      // Hop-by-hop connection headers are dropped and replaced by Connection: close, so the
      // upstream closes after its answer and ends the relay.
      if (lower.rfind("proxy-connection:", 0) != 0 && lower.rfind("connection:", 0) != 0) {
        forwarded += line + "\r\n";
      }
      from = end + 2;
    }
    forwarded += "Connection: close\r\n\r\n";
    if (SendAll(upstream, forwarded) && SendAll(upstream, rest)) {
      Relay(client, upstream, stopPipe_[0]);
    }
  }
  ::close(upstream);
}

}  // namespace orrin::test
