#include "base/CSdkLogger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "base/Text.h"
#include "platform/Clock.h"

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
  std::lock_guard guard(mutex_);
  path_ = folder + name;
}

void CSdkLogger::SetEnabled(bool enable) {
  std::lock_guard guard(mutex_);
  enabled_.store(enable, std::memory_order_relaxed);
}

std::string CSdkLogger::Path() const {
  std::lock_guard guard(mutex_);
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
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  std::string line;
  line.reserve(kMessageBuffer + 64);
  line.append("[").append(stamp).append("] [").append(LevelWord(level)).append("] ").append(message).append("\n");

  std::lock_guard guard(mutex_);
  if (!enabled_.load(std::memory_order_relaxed) || path_.empty()) {
    return;
  }
  std::FILE* file = std::fopen(path_.c_str(), "a");
  if (file == nullptr) {
    return;  // a log line is never worth failing the caller for
  }
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace orrin::base
