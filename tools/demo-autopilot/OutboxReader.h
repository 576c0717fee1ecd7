#pragma once
// The demo's stand-in for the player's phone and mailbox: the account server writes every code it
// "sends" as a line "outbox: <channel> to <address> (<purpose>): code <code>" to its output, which
// the demo keeps in a file. The reader finds the code sent to an address after a given point of
// that file. The QQ and WeChat pages leave what they hand to LoginFinish there the same way
// ("outbox: qq to <identity> (login): code <JSON>"), which is how the autopilot plays a page that
// no script engine runs.
//
// Threading: one thread at a time.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace orrin::demo {

class OutboxReader {
 public:
  explicit OutboxReader(std::string path) : path_(std::move(path)) {}

  // Where the file ends now: codes sent from here on are found by WaitForSmsCode.
  [[nodiscard]] std::streamoff Mark() const;
  // The first SMS code for `phone` written after `mark`; empty when none came within `timeout` or
  // `stop` was set.
  [[nodiscard]] std::optional<std::string> WaitForSmsCode(const std::string& phone, std::streamoff mark,
                                                          std::chrono::milliseconds timeout,
                                                          const std::atomic<bool>& stop) const;
  // The first e-mail code for `email` and `purpose` ("bind", "forget") written after `mark`; the
  // same waiting as WaitForSmsCode.
  [[nodiscard]] std::optional<std::string> WaitForMailCode(const std::string& email, const std::string& purpose,
                                                           std::streamoff mark, std::chrono::milliseconds timeout,
                                                           const std::atomic<bool>& stop) const;
  // The first code on `channel` ("sms", "email", "qq", "wechat") to `address` for `purpose`
  // written after `mark`; as WaitForSmsCode otherwise.
  [[nodiscard]] std::optional<std::string> WaitForCode(const std::string& channel, const std::string& address,
                                                       const std::string& purpose, std::streamoff mark,
                                                       std::chrono::milliseconds timeout,
                                                       const std::atomic<bool>& stop) const;

 private:
  [[nodiscard]] std::optional<std::string> FindCode(const std::string& prefix, std::streamoff mark) const;

  std::string path_;
};

}  // namespace orrin::demo
