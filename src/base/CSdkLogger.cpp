#include "base/CSdkLogger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "base/Text.h"
#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/SafeFiles.h"

namespace orrin::base {

namespace {

constexpr size_t kMessageBuffer = 2048;  // the message is cut to 2047 bytes

const char* LevelWord(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
  }
  return "INFO";
}

std::tm LocalTime(platform::WallTime when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string CSdkLogger::EscapeControlCharacters(std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(message.size());
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped.push_back(c);  // printable ASCII and every byte of a UTF-8 sequence (0x80 and up)
      continue;
    }
    switch (c) {
      case '\n':
        escaped.append("\\n");
        break;
      case '\r':
        escaped.append("\\r");
        break;
      case '\t':
        escaped.append("\\t");
        break;
      default:
        escaped.append("\\x").push_back(kHex[byte >> 4]);
        escaped.push_back(kHex[byte & 0xF]);
        break;
    }
  }
  return escaped;
}

CSdkLogger& CSdkLogger::Instance() {
  // Never destroyed: the library's unload hook still logs after static destructors may have run.
  static CSdkLogger* logger = new CSdkLogger();
  return *logger;
}

void CSdkLogger::SetLogDirectory(const std::wstring& directory) {
  std::string folder = WideToUtf8(directory);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
    folder += '/';
  }
  const std::tm today = LocalTime(platform::ActiveClock().WallNow());
  char name[64];
  std::snprintf(name, sizeof name, "OrrinGameSDK_%04d%02d%02d.log", today.tm_year + 1900, today.tm_mon + 1,
                today.tm_mday);
  platform::MutexLock guard(mutex_);
  path_ = folder + name;
}

void CSdkLogger::SetEnabled(bool enable) {
  platform::MutexLock guard(mutex_);
  enabled_.store(enable, std::memory_order_relaxed);
}

std::string CSdkLogger::Path() const {
  platform::MutexLock guard(mutex_);
  return path_;
}

void CSdkLogger::Log(LogLevel level, const char* format, ...) {
  if (!IsEnabled()) {
    return;
  }
  char message[kMessageBuffer];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (length < 0) {
    message[0] = '\0';
  }

  const platform::WallTime now = platform::ActiveClock().WallNow();
  const std::tm local = LocalTime(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  std::string line;
  line.reserve(kMessageBuffer + 64);
  // Messages carry outside text (entry names, server answers, page arguments): its line breaks and
  // other control characters are written as visible escapes, so one call is always one line.
  line.append("[").append(stamp).append("] [").append(LevelWord(level)).append("] ");
  line.append(EscapeControlCharacters(message)).append("\n");

  platform::MutexLock guard(mutex_);
  if (!enabled_.load(std::memory_order_relaxed) || path_.empty()) {
    return;
  }
  // The log folder may be a game folder others can write to: a link or a file of another user
  // planted at the day's name is refused, and the line is dropped. A log line is never worth
  // failing the caller for.
  const int fd = platform::OpenOwnFileForAppend(path_);
  if (fd < 0) {
    return;
  }
  (void)platform::WriteAll(fd, line);
  ::close(fd);
}

}  // namespace orrin::base
