#pragma once
// The library's daily log file, "OrrinGameSDK_YYYYMMDD.log" in the folder given at library load.
//
// Off until the host enables it. Each line is "[YYYY-MM-DD hh:mm:ss.mmm] [LEVEL] message": the
// message is formatted outside the lock and cut to 2047 bytes, and its control characters (line
// breaks, tabs, escape sequences, DEL) are written as visible escapes ("\n", "\r", "\t", "\x1b"),
// so outside text inside a message can never start a line of its own. The file is opened for each
// line without following a link and only when it is a regular file of this user; anything else at
// its path gets no lines. The re-check of the switch and the open-append-close of the line happen
// under one mutex, so lines of different threads never interleave and nothing already written is
// lost when the process dies.
//
// Callers use SDK_LOG, which tests the switch before any argument is built.

#include <atomic>
#include <string>
#include <string_view>

#include "platform/Mutex.h"

namespace orrin::base {

enum class LogLevel { Info, Warn, Error };

class CSdkLogger {
 public:
  static CSdkLogger& Instance();

  // Fixes the log file path from `directory` and today's date (on the active clock).
  void SetLogDirectory(const std::wstring& directory);
  void SetEnabled(bool enable);
  [[nodiscard]] bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed); }
  // Full path of the log file (UTF-8); empty before SetLogDirectory.
  [[nodiscard]] std::string Path() const;

  // printf-style; wide strings are converted to UTF-8 by the caller and passed with %s.
  void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // `message` with every byte below 0x20 and 0x7F replaced by its escape; UTF-8 sequences are kept.
  [[nodiscard]] static std::string EscapeControlCharacters(std::string_view message);

 private:
  CSdkLogger() = default;

  mutable platform::Mutex mutex_;     // also serialises the switch changes and every append
  std::atomic<bool> enabled_{false};  // written under mutex_, read lock-free for the fast check
  std::string path_ ORRIN_GUARDED_BY(mutex_);
};

}  // namespace orrin::base

#define SDK_LOG(level, ...)                                          \
  do {                                                               \
    if (::orrin::base::CSdkLogger::Instance().IsEnabled()) {         \
      ::orrin::base::CSdkLogger::Instance().Log(level, __VA_ARGS__); \
    }                                                                \
  } while (0)
#define SDK_LOG_INFO(...) SDK_LOG(::orrin::base::LogLevel::Info, __VA_ARGS__)
#define SDK_LOG_WARN(...) SDK_LOG(::orrin::base::LogLevel::Warn, __VA_ARGS__)
#define SDK_LOG_ERROR(...) SDK_LOG(::orrin::base::LogLevel::Error, __VA_ARGS__)
