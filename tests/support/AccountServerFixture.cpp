/*
 * Test support for suites that talk to the account server. ScopedLogCapture points the SDK logger
 * at its own temporary folder and reads the log file back as message text. PatternBytes rebuilds
 * the byte pattern the server's test file serves. AccountServerTest starts one server per suite
 * and, before each test, clears its records and sets its CA as the configured CA file.
 */
#include "support/AccountServerFixture.h"

#include <cstdlib>
#include <sstream>

#include "base/CSdkLogger.h"
#include "base/IEventSink.h"
#include "base/Text.h"
#include "net/TlsTrust.h"
#include "stats/StaticWrapper.h"

namespace orrin::test {

ScopedLogCapture::ScopedLogCapture() {
  orrin::base::CSdkLogger::Instance().SetLogDirectory(orrin::base::Utf8ToWide(dir_.Path()));
  orrin::base::CSdkLogger::Instance().SetEnabled(true);
}

ScopedLogCapture::~ScopedLogCapture() { orrin::base::CSdkLogger::Instance().SetEnabled(false); }

std::vector<std::string> ScopedLogCapture::Messages() const {
  std::vector<std::string> messages;
  std::istringstream in(ReadFile(orrin::base::CSdkLogger::Instance().Path()));
  for (std::string line; std::getline(in, line);) {
    // "[date time] [LEVEL] message"
    const size_t levelEnd = line.find("] ", line.find("] [") + 3);
    messages.push_back(levelEnd == std::string::npos ? line : line.substr(levelEnd + 2));
  }
  return messages;
}

std::string PatternBytes(uint64_t offset, size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    // Each byte depends on its absolute position, so any slice matches the same range of the whole
    // file. For example, offset 250 with length 3 gives 250, 0, 1.
    bytes[i] = static_cast<char>((offset + i) % 251);
  }
  return bytes;
}

std::unique_ptr<TempDir> AccountServerTest::dataDir_;
std::unique_ptr<accountserver::AccountServer> AccountServerTest::server_;
bool AccountServerTest::started_ = false;

void AccountServerTest::SetUpTestSuite() {
  // The API client reports its calls through the event sink, wired as the library wires it at start.
  base::SetEventSink(&stats::StaticWrapper::Instance());
  dataDir_ = std::make_unique<TempDir>();
  server_ = std::make_unique<accountserver::AccountServer>(
      accountserver::ServerConfig{.dataDir = dataDir_->Path(), .testEndpoints = true});
  // The result is kept rather than asserted here; each test's SetUp checks it, so a failed start
  // fails every test.
  started_ = server_->Start();
}

void AccountServerTest::TearDownTestSuite() {
  // The server is destroyed before the folder holding its data.
  server_.reset();
  dataDir_.reset();
}

void AccountServerTest::SetUp() {
  ASSERT_TRUE(started_) << "the account server did not start";
  server_->ClearRecords();
  // Each test starts with the server's CA configured, and TearDown clears it again.
  net::SetConfiguredCaFile(server_->CaFile());
}

void AccountServerTest::TearDown() { net::SetConfiguredCaFile(""); }

std::string AccountServerTest::Url(const std::string& pathAndQuery) { return server_->BaseUrl() + pathAndQuery; }

std::vector<accountserver::RecordedRequest> AccountServerTest::RequestsTo(const std::string& path) {
  std::vector<accountserver::RecordedRequest> matching;
  for (auto& request : Server().Requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

}  // namespace orrin::test
