/*
 * Serves one TCP connection on the loopback address from its own thread. The constructor binds a
 * port the system picks and starts Serve, which accepts one client, reads its request, sends the
 * reply and closes. Every path fulfils the promise once, with empty text on failure, so Received
 * never waits past its timeout.
 */
#include "net/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace orrin::net::test {

namespace {

constexpr int kAcceptTimeoutMs = 10000;
constexpr int kReadTimeoutMs = 5000;

bool WaitReadable(int socket, int timeoutMs) {
  pollfd entry{socket, POLLIN, 0};
  return poll(&entry, 1, timeoutMs) == 1;
}

// An HTTP head ends with an empty line; anything that does not start with a letter is a binary
// protocol whose first message is all the tests look at.
bool IsComplete(const std::string& data) {
  if (data.empty()) {
    return false;
  }
  const auto first = static_cast<unsigned char>(data[0]);
  const bool text = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  // For example "GET / HTTP/1.1\r\n" waits for the blank line, while a first byte that is not an
  // ASCII letter counts as complete at once.
  return !text || data.find("\r\n\r\n") != std::string::npos;
}

std::string ReadRequest(int connection) {
  std::string data;
  char buffer[4096];
  // Stops on a complete request, on 5 s without data, or when the peer closes or errors; what came
  // so far is returned.
  while (!IsComplete(data) && WaitReadable(connection, kReadTimeoutMs)) {
    const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) {
      break;
    }
    data.append(buffer, static_cast<size_t>(count));
  }
  return data;
}

}  // namespace

LoopbackListener::LoopbackListener(std::string reply) : received_(receivedPromise_.get_future()) {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_, 1) != 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket_ >= 0) {
      close(socket_);
    }
    socket_ = -1;
    receivedPromise_.set_value({});
    return;
  }
  // The zeroed sin_port asked bind for any free port, and getsockname reports the one chosen.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&LoopbackListener::Serve, this, std::move(reply));
}

LoopbackListener::~LoopbackListener() {
  if (socket_ >= 0) {
    // Wakes the thread if it still waits for a connection; one already accepted is served on.
    shutdown(socket_, SHUT_RDWR);
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  if (socket_ >= 0) {
    close(socket_);
  }
}

std::string LoopbackListener::Received(std::chrono::milliseconds timeout) {
  // get() leaves the future invalid, so only the first successful call returns the request; later
  // calls return empty text.
  if (!received_.valid() || received_.wait_for(timeout) != std::future_status::ready) {
    return {};
  }
  return received_.get();
}

void LoopbackListener::Serve(std::string reply) {
  if (!WaitReadable(socket_, kAcceptTimeoutMs)) {
    receivedPromise_.set_value({});
    return;
  }
  const int connection = accept(socket_, nullptr, nullptr);
  if (connection < 0) {
    receivedPromise_.set_value({});
    return;
  }
  // Set before reading, so a client that connects and sends nothing still counts as accepted.
  accepted_.store(true);
  std::string request = ReadRequest(connection);
  if (!reply.empty()) {
    (void)send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  shutdown(connection, SHUT_RDWR);
  close(connection);
  receivedPromise_.set_value(std::move(request));
}

}  // namespace orrin::net::test
