/*
 * Helpers shared by the account-server tests: a self-removing temporary folder, an HTTPS client
 * that checks the server's certificate, multipart posting, and a raw TLS exchange built on a plain
 * socket and OpenSSL for checks on exact bytes. ParseJson, MultipartBody and HeaderLines build or
 * take apart those bytes. SharedServerTest starts one server per suite with default settings and
 * clears its records before each test.
 */
#include "ServerTestSupport.h"

#include "OpenSslOwners.h"

#include <json/reader.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace orrin::accountserver::test {
namespace {

constexpr time_t kClientTimeoutSeconds = 10;

// Owns one descriptor; -1 when socket() failed, which makes the later connect fail.
class Socket {
 public:
  Socket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] int Get() const { return m_fd; }

 private:
  int m_fd;
};

bool Connect(const Socket& socket, int port) {
  // Both directions time out after 10 seconds, so SSL_read in ExchangeRaw cannot block forever on
  // a silent server.
  timeval timeout{kClientTimeoutSeconds, 0};
  setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  return ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orrin-account-server-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so pattern then holds the
  // folder made.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(m_path, ignored);
}

FieldList EnvelopeFields() {
  return {{"os_type", "3"},         {"package_name", "com.orrin.test"},
          {"game_id", "1001"},      {"server_id", "1"},
          {"region", "cn"},         {"device_id", "mid-1"},
          {"platform", "guanwang"}, {"local_time", "2024-05-01 13:45:09"}};
}

std::unique_ptr<httplib::SSLClient> VerifyingClient(const AccountServer& server) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.Port());
  client->set_ca_cert_path(server.CaFile().c_str());
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(kClientTimeoutSeconds);
  client->set_read_timeout(kClientTimeoutSeconds);
  client->set_write_timeout(kClientTimeoutSeconds);
  return client;
}

httplib::Result PostForm(httplib::SSLClient& client, const std::string& path, const FieldList& fields,
                         const httplib::Headers& headers) {
  httplib::MultipartFormDataItems items;
  // Empty file name and content type make each item a plain form field.
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  return client.Post(path.c_str(), headers, items);
}

RawExchange ExchangeRaw(int port, const std::string& caFile, const std::string& request,
                        const std::string& afterFirstPiece) {
  RawExchange exchange;
  Socket socket;
  if (!Connect(socket, port)) return exchange;
  SslCtxPtr context(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  if (caFile.empty()) {
    SSL_CTX_set_default_verify_paths(context.get());
  } else {
    SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr);
  }
  SslPtr ssl(SSL_new(context.get()));
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
  SSL_set_fd(ssl.get(), socket.Get());
  exchange.handshakeOk = SSL_connect(ssl.get()) == 1;
  // Read even after a failed handshake, so tests can see why verification refused.
  exchange.verifyResult = SSL_get_verify_result(ssl.get());
  if (!exchange.handshakeOk) return exchange;
  if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) <= 0) return exchange;
  // 16384 bytes is the largest TLS record payload, so one read holds one whole record, kept as one
  // piece.
  char buffer[16384];
  // Ends when SSL_read returns 0 or less: the server closed, failed, or the 10-second timeout ran
  // out.
  for (int received = 0; (received = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;) {
    exchange.response.append(buffer, static_cast<size_t>(received));
    exchange.pieces.emplace_back(buffer, static_cast<size_t>(received));
    if (exchange.pieces.size() == 1 && !afterFirstPiece.empty() &&
        SSL_write(ssl.get(), afterFirstPiece.data(), static_cast<int>(afterFirstPiece.size())) <= 0) {
      return exchange;
    }
  }
  return exchange;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return Json::Value();
  return root;
}

std::string MultipartBody(const FieldList& fields, const std::string& boundary) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // One field a=1 with boundary B gives --B, CR LF, the Content-Disposition line naming "a", a
    // blank line, 1, CR LF; the whole ends with --B-- CR LF.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

std::vector<std::string> HeaderLines(const std::string& response) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Stops at the blank line before the body (end equals start) or when no CR LF is left: "HTTP/1.1
  // 200 OK\r\nA: b\r\n\r\nx" gives the two lines, and an empty response gives none.
  for (size_t end = response.find("\r\n"); end != std::string::npos && end != start;
       end = response.find("\r\n", start)) {
    lines.push_back(response.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::unique_ptr<TempDir> SharedServerTest::s_dataDir;
std::unique_ptr<AccountServer> SharedServerTest::s_server;
std::unique_ptr<httplib::SSLClient> SharedServerTest::s_client;

void SharedServerTest::SetUpTestSuite() {
  s_dataDir = std::make_unique<TempDir>();
  s_server =
      std::make_unique<AccountServer>(ServerConfig{.dataDir = s_dataDir->Path().string(), .testEndpoints = true});
  ASSERT_TRUE(s_server->Start());
  s_client = VerifyingClient(*s_server);
}

void SharedServerTest::TearDownTestSuite() {
  s_client.reset();
  s_server.reset();
  s_dataDir.reset();
}

void SharedServerTest::SetUp() {
  ASSERT_NE(s_server, nullptr);
  // Unlike AccountApiTest, each test starts with empty records, and the clock is the server's
  // default.
  s_server->ClearRecords();
}

}  // namespace orrin::accountserver::test
