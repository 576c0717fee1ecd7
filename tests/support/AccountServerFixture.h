#pragma once
// What the tests against the account server share: the account server on 127.0.0.1 in a temporary folder, scoped
// environment variables, the log file, and the test server's file pattern.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccountServer.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::test {

// Switches the SDK log on into a temporary folder for the lifetime of this object.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  // The messages logged so far (the text after the level word), in order.
  [[nodiscard]] std::vector<std::string> Messages() const;

 private:
  TempDir dir_;
};

// The bytes [offset, offset + length) that the server's /test/file serves (byte i is i % 251).
[[nodiscard]] std::string PatternBytes(uint64_t offset, size_t length);

// A test suite with one account server for all its tests. Every test starts with the server's
// records cleared, its CA as the configured extra CA file and ORRIN_CA_FILE unset.
class AccountServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static accountserver::AccountServer& Server() { return *server_; }
  // The server's base URL followed by `pathAndQuery` ("/test/echo").
  static std::string Url(const std::string& pathAndQuery);
  // The requests on `path` the server received since the test started (or its records were
  // cleared), in arrival order, and how many they are.
  [[nodiscard]] static std::vector<accountserver::RecordedRequest> RequestsTo(const std::string& path);
  [[nodiscard]] static size_t CountRequestsTo(const std::string& path) { return RequestsTo(path).size(); }

 private:
  static std::unique_ptr<TempDir> dataDir_;
  static std::unique_ptr<accountserver::AccountServer> server_;
  static bool started_;
  ScopedEnvironmentVariable caVariable_{"ORRIN_CA_FILE", std::nullopt};
};

}  // namespace orrin::test
