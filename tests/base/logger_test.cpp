// The daily log file.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/VirtualClock.h"
#include "support/TempDir.h"

namespace orrin::base {
namespace {

using test::ReadFile;
using test::TempDir;

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_.SetEnabled(false);
    logger_.SetLogDirectory(Utf8ToWide(dir_.Path()));
  }
  void TearDown() override { logger_.SetEnabled(false); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(logger_.Path()));
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  TempDir dir_;
  CSdkLogger& logger_ = CSdkLogger::Instance();
};

TEST_F(LoggerTest, NothingIsWrittenBeforeLoggingIsEnabled) {
  SDK_LOG_INFO("hidden %d", 1);
  logger_.Log(LogLevel::Error, "hidden too");
  EXPECT_FALSE(std::ifstream(logger_.Path()).good()) << "no file may be created while disabled";

  logger_.SetEnabled(true);
  SDK_LOG_WARN("shown %s", "now");
  logger_.SetEnabled(false);
  SDK_LOG_INFO("hidden again");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[WARN\] shown now)")))
      << lines[0];
}

TEST_F(LoggerTest, LongMessageIsCutTo2047Bytes) {
  logger_.SetEnabled(true);
  SDK_LOG_ERROR("%s", std::string(3000, 'x').c_str());
  const std::string content = ReadFile(logger_.Path());
  const std::string prefix = "] [ERROR] ";
  const size_t start = content.find(prefix) + prefix.size();
  EXPECT_EQ(content.substr(start), std::string(2047, 'x') + "\n");
}

TEST_F(LoggerTest, FileNameComesFromTheFolderAndTheClocksDate) {
  platform::VirtualClock clock(platform::WallTime{std::chrono::seconds{1709640000}});  // 2024-03-05 12:00 UTC
  platform::ScopedClock installed(clock);
  const std::time_t when = 1709640000;
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  std::snprintf(name, sizeof name, "OrrinGameSDK_%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);

  logger_.SetLogDirectory(Utf8ToWide(dir_.Path()));
  const std::string withoutSeparator = logger_.Path();
  logger_.SetLogDirectory(Utf8ToWide(dir_.Path() + "/"));
  EXPECT_EQ(logger_.Path(), withoutSeparator);
  EXPECT_EQ(withoutSeparator, dir_.Path() + "/" + name);

  logger_.SetLogDirectory(L"");
  EXPECT_EQ(logger_.Path(), name) << "an empty folder leaves the bare file name";
}

TEST_F(LoggerTest, LinesOfConcurrentThreadsNeverInterleave) {
  logger_.SetEnabled(true);
  constexpr int kLinesPerThread = 300;
  const std::string payloadA(700, 'a');
  const std::string payloadB(900, 'b');
  std::thread first([&] {
    for (int i = 0; i < kLinesPerThread; ++i) SDK_LOG_INFO("A %s", payloadA.c_str());
  });
  std::thread second([&] {
    for (int i = 0; i < kLinesPerThread; ++i) SDK_LOG_WARN("B %s", payloadB.c_str());
  });
  first.join();
  second.join();

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u * kLinesPerThread);
  for (const std::string& line : lines) {
    const bool wholeA = line.ends_with("] [INFO] A " + payloadA);
    const bool wholeB = line.ends_with("] [WARN] B " + payloadB);
    ASSERT_TRUE(wholeA || wholeB) << line.substr(0, 80);
  }
}

}  // namespace
}  // namespace orrin::base
