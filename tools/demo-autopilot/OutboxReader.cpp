/*
 * Finds codes in the account server's output file by polling it. Mark records where the file ends
 * now, and each WaitFor call builds the line prefix for a channel, address and purpose. It then
 * rereads the file from that mark every 50 ms until a line starting with the prefix appears, the
 * time runs out or `stop` is set. Each poll opens the file afresh, so lines the server appends
 * between polls are seen.
 */
#include "OutboxReader.h"

#include <fstream>
#include <thread>

namespace orrin::demo {

namespace {

// Delay between rereads, so a code written just after a read is found up to this much later.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

std::streamoff OutboxReader::Mark() const {
  std::ifstream file(path_, std::ios::binary | std::ios::ate);
  // An unopenable file marks 0, so a later search covers the whole file once the file exists.
  return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

std::optional<std::string> OutboxReader::FindCode(const std::string& prefix, std::streamoff mark) const {
  std::ifstream file(path_, std::ios::binary);
  // A file that cannot be opened fails the seek, giving nothing for this poll only.
  if (!file.seekg(mark)) {
    return std::nullopt;
  }
  std::string line;
  // The first matching line after the mark wins, so an older code there hides a newer one.
  while (std::getline(file, line)) {
    if (line.starts_with(prefix)) {
      return line.substr(prefix.size());
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutboxReader::WaitForSmsCode(const std::string& phone, std::streamoff mark,
                                                        std::chrono::milliseconds timeout,
                                                        const std::atomic<bool>& stop) const {
  return WaitForCode("sms", phone, "login", mark, timeout, stop);
}

std::optional<std::string> OutboxReader::WaitForMailCode(const std::string& email, const std::string& purpose,
                                                         std::streamoff mark, std::chrono::milliseconds timeout,
                                                         const std::atomic<bool>& stop) const {
  return WaitForCode("email", email, purpose, mark, timeout, stop);
}

std::optional<std::string> OutboxReader::WaitForCode(const std::string& channel, const std::string& address,
                                                     const std::string& purpose, std::streamoff mark,
                                                     std::chrono::milliseconds timeout,
                                                     const std::atomic<bool>& stop) const {
  // For "sms", "555" and "login" the prefix is "outbox: sms to 555 (login): code ", and the line
  // "outbox: sms to 555 (login): code 4821" yields "4821".
  const std::string prefix = "outbox: " + channel + " to " + address + " (" + purpose + "): code ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // `stop` is checked before each poll, so it ends the wait within one interval; a zero timeout
  // returns nothing without reading.
  while (!stop && std::chrono::steady_clock::now() < deadline) {
    if (auto code = FindCode(prefix, mark)) {
      return code;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

}  // namespace orrin::demo
