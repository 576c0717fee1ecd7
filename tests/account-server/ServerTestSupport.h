#pragma once

// Shared pieces of the account-server tests: a temporary data folder, a server started on an
// ephemeral port, a verifying HTTPS client, the common form fields, and a raw TLS exchange for
// checks that need the bytes exactly as sent or received (header order and case, dropped answers).
// Every client here has a receive timeout, so a server that never answers fails the test.

#include "AccountServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/value.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orrin::accountserver::test {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// The seven common fields and "local_time", in the order the client sends them.
[[nodiscard]] FieldList EnvelopeFields();

// An HTTPS client of the server that verifies its certificate with the server's CA file.
[[nodiscard]] std::unique_ptr<httplib::SSLClient> VerifyingClient(const AccountServer& server);

// POSTs the fields as a multipart form, parts in list order, with the extra headers.
[[nodiscard]] httplib::Result PostForm(httplib::SSLClient& client, const std::string& path, const FieldList& fields,
                                       const httplib::Headers& headers = {});

struct RawExchange {
  bool handshakeOk = false;
  long verifyResult = 0;            // X509_V_OK when the certificate was accepted
  std::string response;             // every byte received until the server closed the connection
  std::vector<std::string> pieces;  // the same bytes as they came: one TLS record each
};

// Sends request (complete bytes, best with "Connection: close") over TLS to 127.0.0.1:port,
// verifying the certificate against caFile, or against the system store when caFile is empty.
// A non-empty `afterFirstPiece` is sent once the first piece of the answer has arrived (the body
// of a request that waits for "100 Continue").
[[nodiscard]] RawExchange ExchangeRaw(int port, const std::string& caFile, const std::string& request,
                                      const std::string& afterFirstPiece = {});

// The JSON value of an answer body; null when it does not parse.
[[nodiscard]] Json::Value ParseJson(const std::string& text);

// A multipart/form-data body of the fields with the given boundary.
[[nodiscard]] std::string MultipartBody(const FieldList& fields, const std::string& boundary);

// The status line and header lines of a raw HTTP response, each without its CR LF.
[[nodiscard]] std::vector<std::string> HeaderLines(const std::string& response);

// One server per test suite, on an ephemeral port with a fresh data folder; records are cleared
// before every test.
class SharedServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  [[nodiscard]] static AccountServer& Server() { return *s_server; }
  [[nodiscard]] static httplib::SSLClient& Client() { return *s_client; }

 private:
  static std::unique_ptr<TempDir> s_dataDir;
  static std::unique_ptr<AccountServer> s_server;
  static std::unique_ptr<httplib::SSLClient> s_client;
};

}  // namespace orrin::accountserver::test
