// What a client may cost the server: clients that trickle their bytes are cut at the request
// deadline while everyone else is answered; bodies over the limit are refused with 413 without
// being read or kept; the /test/* paths answer only servers started for tests; the data folder
// and its files are for the owner's eyes only, whoever made the folder.

#include "OpenSslOwners.h"
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace orrin::accountserver::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDripInterval{100};
// Long enough for a TLS handshake and an API call on a loaded sanitizer build; a server whose
// workers the slow clients hold answers only once they give up, long after this.
constexpr milliseconds kAnswerLimit{3000};

// The server the abuse tests run against: a short request deadline so a trickling client is cut
// within the test's time, the rest as shipped.
ServerConfig ShortDeadlineConfig(const TempDir& dataDir) {
  ServerConfig config{dataDir.Path().string()};
  config.limits.requestDeadline = milliseconds(1500);
  config.limits.readTimeout = milliseconds(1000);
  return config;
}

// A TCP connection to the server with a receive timeout, so no test waits forever on it.
class Connection {
 public:
  explicit Connection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval timeout{10, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() {
    m_ssl.reset();
    if (m_fd >= 0) ::close(m_fd);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The TLS handshake, trusting any certificate: these clients are the attackers.
  [[nodiscard]] bool Handshake(SSL_CTX* context) {
    if (!m_connected) return false;
    m_ssl.reset(SSL_new(context));
    return m_ssl && SSL_set_fd(m_ssl.get(), m_fd) == 1 && SSL_connect(m_ssl.get()) == 1;
  }
  // Sends bytes inside TLS once the handshake is done, else on the bare socket; false once the
  // server has closed the connection.
  [[nodiscard]] bool Send(const std::string& bytes) {
    if (m_ssl) return SSL_write(m_ssl.get(), bytes.data(), static_cast<int>(bytes.size())) > 0;
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends until it closes (or the receive timeout passes).
  [[nodiscard]] std::string ReceiveAll() {
    std::string received;
    char buffer[4096];
    for (;;) {
      const int n = m_ssl ? SSL_read(m_ssl.get(), buffer, sizeof buffer)
                          : static_cast<int>(::recv(m_fd, buffer, sizeof buffer, 0));
      if (n <= 0) return received;
      received.append(buffer, static_cast<size_t>(n));
    }
  }
  // True once the server has closed its side (a read returns end of file or an error at once).
  [[nodiscard]] bool ClosedByServer() const {
    char byte = 0;
    const ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int m_fd;
  bool m_connected = false;
  SslPtr m_ssl;
};

SslCtxPtr TrustingContext() {
  SslCtxPtr context(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
  return context;
}

enum class SlowKind { HeaderLines, Handshake };

// A slowloris client: after its opening it sends one byte per interval until the server closes
// the connection or `stop` is raised; how long it was held open.
milliseconds SlowClient(int port, SSL_CTX* context, SlowKind kind, const std::atomic<bool>& stop,
                        std::atomic<int>& openedCount) {
  Connection connection(port);
  const auto opened = Clock::now();
  std::string drip;
  if (kind == SlowKind::HeaderLines) {
    if (!connection.Handshake(context) || !connection.Send("POST /sdk/init HTTP/1.1\r\nHost: 127.0.0.1\r\n")) {
      return milliseconds::zero();
    }
    drip = "X-Slow: abcdefghij\r\n";
  } else {
    // The start of a TLS record that announces a ClientHello, then its body byte by byte.
    if (!connection.Send(std::string("\x16\x03\x01\x02\x00", 5))) return milliseconds::zero();
    drip = std::string(64, '\x01');
  }
  ++openedCount;
  for (size_t i = 0; !stop.load(); ++i) {
    if (connection.ClosedByServer() || !connection.Send(std::string(1, drip[i % drip.size()]))) break;
    std::this_thread::sleep_for(kDripInterval);  // the attacker's pace, not a wait of the test
  }
  return std::chrono::duration_cast<milliseconds>(Clock::now() - opened);
}

TEST(ServerLimitsTest, TricklingClientsAreCutWhileRealRequestsAreAnswered) {
  TempDir dataDir;
  const ServerConfig config = ShortDeadlineConfig(dataDir);
  AccountServer server(config);
  ASSERT_TRUE(server.Start());
  const SslCtxPtr context = TrustingContext();

  constexpr int kSlowClients = 40;
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0};
  std::vector<std::future<milliseconds>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    const SlowKind kind = i % 4 == 0 ? SlowKind::Handshake : SlowKind::HeaderLines;
    slow.push_back(std::async(std::launch::async, SlowClient, server.Port(), context.get(), kind, std::cref(stop),
                              std::ref(opened)));
  }
  // The real requests start once every slow client holds its connection.
  const auto openLimit = Clock::now() + std::chrono::seconds(10);
  while (opened.load() < kSlowClients && Clock::now() < openLimit) {
    std::this_thread::sleep_for(milliseconds(5));  // polling, bounded by openLimit
  }

  // Real requests, each on a connection of its own, while the slow clients are at it.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    auto client = VerifyingClient(server);
    const auto started = Clock::now();
    const auto answer = PostForm(*client, "/sdk/init", EnvelopeFields());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_LT(Clock::now() - started, kAnswerLimit);
    std::this_thread::sleep_for(milliseconds(100));  // spreads the requests over the deadline
  }

  // Every slow client is cut at the deadline; an attacker still connected after the watchdog
  // time is stopped by the test and fails it.
  const auto watchdog = Clock::now() + std::chrono::seconds(30);
  for (auto& client : slow) {
    if (client.wait_until(watchdog) != std::future_status::ready) stop = true;
  }
  stop = true;
  // The slack covers a loaded machine and the sanitizer builds (under ThreadSanitizer a cut client was
  // measured at 5.5 s with two test programs beside it); a client that is never cut is held until
  // the 30 s watchdog.
  const milliseconds slack = config.limits.requestDeadline + config.limits.readTimeout + milliseconds(6000);
  for (auto& client : slow) {
    const milliseconds held = client.get();
    EXPECT_GT(held, milliseconds::zero()) << "the slow client could not open its connection";
    EXPECT_LT(held, slack) << "a trickling client was not cut at the request deadline";
  }
}

std::string AnnouncedBody(size_t length) {
  return "POST /sdk/init HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
         "Content-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

std::string ChunkedBody(size_t total) {
  std::string request =
      "POST /sdk/init HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  const std::string chunk(8192, 'c');
  for (size_t sent = 0; sent < total; sent += chunk.size()) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    request += size + chunk + "\r\n";
  }
  return request + "0\r\n\r\n";
}

std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

TEST(ServerLimitsTest, BodiesOverTheLimitAreRefusedWith413) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());
  const size_t limit = ServerLimits{}.maxBodyBytes;
  const SslCtxPtr context = TrustingContext();

  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"60 MB announced, none of it sent", AnnouncedBody(60u << 20), "HTTP/1.1 413 Payload Too Large"},
      {"announced one byte over the limit", AnnouncedBody(limit + 1), "HTTP/1.1 413 Payload Too Large"},
      {"chunked past the limit", ChunkedBody(limit + 16384), "HTTP/1.1 413 Payload Too Large"},
      {"chunked within the limit", ChunkedBody(limit - 8192), "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection(server.Port());
    ASSERT_TRUE(connection.Handshake(context.get()));
    ASSERT_TRUE(connection.Send(c.request));
    EXPECT_EQ(StatusLine(connection.ReceiveAll()), c.status);
  }

  // A form just over the limit, through an ordinary client: refused, and nothing of it recorded.
  server.ClearRecords();
  auto client = VerifyingClient(server);
  FieldList fields = EnvelopeFields();
  fields.emplace_back("filler", std::string(limit, 'f'));
  const auto refused = PostForm(*client, "/sdk/init", fields);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0].formFields.empty());
  // The server goes on answering.
  auto next = VerifyingClient(server);
  const auto answered = PostForm(*next, "/sdk/init", EnvelopeFields());
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
}

// Resident memory of this process (the server runs in it), in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Eight clients each trying to push a 60 MB body: all refused, and the server holds no more
// memory afterwards than a few buffers' worth.
TEST(ServerLimitsTest, ParallelLargeBodiesLeaveTheMemoryWhereItWas) {
  TempDir dataDir;
  AccountServer server(ServerConfig{dataDir.Path().string()});
  ASSERT_TRUE(server.Start());
  const SslCtxPtr context = TrustingContext();
  {
    auto warm = VerifyingClient(server);
    ASSERT_TRUE(PostForm(*warm, "/sdk/init", EnvelopeFields()));
  }
  const size_t before = ResidentBytes();

  constexpr size_t kBodyBytes = 60u << 20;
  std::vector<std::future<std::string>> senders;
  for (int i = 0; i < 8; ++i) {
    senders.push_back(std::async(std::launch::async, [&server, &context] {
      Connection connection(server.Port());
      if (!connection.Handshake(context.get()) || !connection.Send(AnnouncedBody(kBodyBytes))) return std::string();
      const std::string piece(64 * 1024, 'b');
      for (size_t sent = 0; sent < kBodyBytes && connection.Send(piece); sent += piece.size()) {
      }
      return StatusLine(connection.ReceiveAll());
    }));
  }
  for (auto& sender : senders) {
    // The server closes without reading the body, so the answer may be lost to the reset that
    // closing with unread bytes causes; what counts is that the body was refused, not kept.
    const std::string status = sender.get();
    EXPECT_TRUE(status.empty() || status == "HTTP/1.1 413 Payload Too Large") << status;
  }
  const size_t after = ResidentBytes();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed memory in quarantine; the bound holds for the plain build.
  EXPECT_LT(after, before + (32u << 20)) << "resident before " << before << ", after " << after;
#else
  (void)before;
  (void)after;
#endif
}

TEST(ServerLimitsTest, TestPathsAnswerOnlyServersStartedForTests) {
  struct Case {
    const char* name;
    bool testEndpoints;
  };
  for (const Case& c : {Case{"as shipped", false}, Case{"started for tests", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dataDir;
    ServerConfig config{dataDir.Path().string()};
    config.testEndpoints = c.testEndpoints;
    AccountServer server(config);
    ASSERT_TRUE(server.Start());
    auto client = VerifyingClient(server);
    for (const char* path : {"/test/echo", "/test/file?size=10", "/test/redirect?n=1", "/test/stream"}) {
      SCOPED_TRACE(path);
      const auto answer = client->Get(path, {{"authorization", "secret-token"}});
      ASSERT_TRUE(answer);
      if (c.testEndpoints) {
        EXPECT_NE(answer->status, 404);
      } else {
        EXPECT_EQ(answer->status, 404);
        EXPECT_EQ(answer->body.find("secret-token"), std::string::npos);
      }
    }
  }
}

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

// Whoever made the folder (the demo script used to, 0755) and whatever an earlier run left, the
// folder ends 0700 and every file in it, the database's journal files included, 0600.
TEST(ServerLimitsTest, DataFolderAndFilesAreTheOwnersAlone) {
  struct Case {
    const char* name;
    bool folderMadeBefore;
  };
  for (const Case& c : {Case{"the server makes the folder", false}, Case{"a 0755 folder with 0644 files", true}}) {
    SCOPED_TRACE(c.name);
    TempDir parent;
    const std::filesystem::path dataDir = parent.Path() / "server-data";
    if (c.folderMadeBefore) {
      std::filesystem::create_directory(dataDir);
      ::chmod(dataDir.c_str(), 0755);
      for (const char* name : {"accounts.sqlite", "notes.txt"}) {
        std::ofstream(dataDir / name).flush();
        ::chmod((dataDir / name).c_str(), 0644);
      }
    }
    AccountServer server(ServerConfig{dataDir.string()});
    ASSERT_TRUE(server.Start());
    auto client = VerifyingClient(server);
    ASSERT_TRUE(PostForm(*client, "/account/visitor", EnvelopeFields()));  // writes to the database

    EXPECT_EQ(ModeOf(dataDir), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path().filename();
    }
    EXPECT_GE(files, 6) << "CA, server certificate and key, password key, database and its journal";
  }
}

}  // namespace
}  // namespace orrin::accountserver::test
