// The daily log file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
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

// The logger is one process-wide instance. Each test therefore starts with logging off and pointed
// at its own temporary folder, and ends with logging off so nothing more reaches that folder.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_.SetEnabled(false);
    logger_.SetLogDirectory(Utf8ToWide(dir_.Path()));
  }
  void TearDown() override { logger_.SetEnabled(false); }

  // Splits the current log file into lines without their newlines.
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
  // Only the WARN call made while logging was on is written. Its line is a bracketed timestamp
  // with milliseconds, the level, then the formatted message.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[WARN\] shown now)")))
      << lines[0];
}

TEST_F(LoggerTest, LongMessageIsCutTo2047Bytes) {
  logger_.SetEnabled(true);
  SDK_LOG_ERROR("%s", std::string(3000, 'x').c_str());
  const std::string content = ReadFile(logger_.Path());
  const std::string prefix = "] [ERROR] ";
  // The message starts right after the level tag. Of the 3000 x's, 2047 remain, followed by the
  // newline.
  const size_t start = content.find(prefix) + prefix.size();
  EXPECT_EQ(content.substr(start), std::string(2047, 'x') + "\n");
}

TEST_F(LoggerTest, FileNameComesFromTheFolderAndTheClocksDate) {
  platform::VirtualClock clock(platform::WallTime{std::chrono::seconds{1709640000}});  // 2024-03-05 12:00 UTC
  platform::ScopedClock installed(clock);
  const std::time_t when = 1709640000;
  std::tm local{};
  // The expected name uses the local date of the clock's instant, so the check holds in any time
  // zone.
  localtime_r(&when, &local);
  char name[64];
  std::snprintf(name, sizeof name, "OrrinGameSDK_%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);

  logger_.SetLogDirectory(Utf8ToWide(dir_.Path()));
  const std::string withoutSeparator = logger_.Path();
  // A trailing separator on the folder must not produce a second separator in the path.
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
  // Two threads write 300 lines each, with payloads of different letters and lengths. A line
  // mixing both writers would match neither ending.
  std::thread first([&] {
    for (int i = 0; i < kLinesPerThread; ++i) SDK_LOG_INFO("A %s", payloadA.c_str());
  });
  std::thread second([&] {
    for (int i = 0; i < kLinesPerThread; ++i) SDK_LOG_WARN("B %s", payloadB.c_str());
  });
  first.join();
  second.join();

  const auto lines = Lines();
  // All 600 lines must be present, so no write was lost or split across lines.
  ASSERT_EQ(lines.size(), 2u * kLinesPerThread);
  for (const std::string& line : lines) {
    const bool wholeA = line.ends_with("] [INFO] A " + payloadA);
    const bool wholeB = line.ends_with("] [WARN] B " + payloadB);
    ASSERT_TRUE(wholeA || wholeB) << line.substr(0, 80);
  }
}

// Outside text (an entry name, a server's message, a page's argument) cannot start a line of its
// own: its control characters are written as visible escapes and UTF-8 text is kept as it is.
TEST_F(LoggerTest, ControlCharactersInAMessageAreEscapedSoOneCallIsOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  // Each case pairs the logged text with how it must appear. \n, \r and \t become backslash
  // escapes, and other control bytes become \x with two hex digits. Multi-byte UTF-8 and a literal
  // backslash pass through unchanged.
  const Case cases[] = {
      {"forged line", "game.exe\n[2026-01-01 00:00:00.000] [INFO] Login ok",
       "game.exe\\n[2026-01-01 00:00:00.000] [INFO] Login ok"},
      {"carriage return and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"terminal escape and bell", "\x1b[31mred\x07", "\\x1b[31mred\\x07"},
      {"delete and unit separator", std::string("x\x7fy\x1fz"), "x\\x7fy\\x1fz"},
      {"UTF-8 kept", "中文 ünïcode \xe2\x80\xa8", "中文 ünïcode \xe2\x80\xa8"},
      {"backslash kept", "C:\\Games\\n", "C:\\Games\\n"},
  };
  logger_.SetEnabled(true);
  for (const Case& c : cases) {
    SDK_LOG_WARN("Entry %s refused", c.text.c_str());
  }
  const auto lines = Lines();
  // One call per case must give exactly one line; any newline that got through adds a line.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(lines[i].ends_with("] [WARN] Entry " + cases[i].written + " refused")) << lines[i];
  }
}

// The log folder may be a game folder other users can write to: a link planted at the day's file
// name is not written through, and a file another user put there gets no lines; either way the
// caller goes on.
TEST_F(LoggerTest, APlantedLinkOrAnotherUsersFileAtTheLogPathGetsNoLines) {
  const std::string victim = dir_.File("victim.txt");
  test::WriteFile(victim, "the victim's own text\n");
  // The day's file name is made a link to another file before logging starts. The victim must keep
  // its text, and the link must still be there afterwards.
  std::filesystem::create_symlink(victim, logger_.Path());
  logger_.SetEnabled(true);
  SDK_LOG_ERROR("not through the link");
  EXPECT_EQ(ReadFile(victim), "the victim's own text\n");
  EXPECT_TRUE(std::filesystem::is_symlink(logger_.Path()));

  if (geteuid() != 0) {
    return;  // only root can give a file to another user
  }
  std::filesystem::remove(logger_.Path());
  test::WriteFile(logger_.Path(), "theirs\n");
  // The file is handed to another user and group, and the logger must then leave its content as it
  // was.
  ASSERT_EQ(::chown(logger_.Path().c_str(), 65534, 65534), 0);
  SDK_LOG_ERROR("not into their file");
  EXPECT_EQ(ReadFile(logger_.Path()), "theirs\n");
}

}  // namespace
}  // namespace orrin::base
