// orrin-account-server [--host 127.0.0.1] [--port N] [--data DIR] [--sms-codes-before-captcha N]
// Serves the account API over HTTPS until SIGINT or SIGTERM, then exits 0. On start it prints the
// CA file that clients must trust and the address it listens on; afterwards every code sent "by
// SMS or e-mail" is printed as a line "outbox: <channel> to <address> (<purpose>): code <code>".
// Accounts, the CA, the server key and the password key live in the data folder and are reused by
// the next start on the same folder. The rules are the default ServerSettings, except that the number
// of SMS codes a phone gets before a picture captcha is asked for can be set (0: from the first).

#include "AccountServer.h"

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

using orrin::accountserver::ServerConfig;

constexpr const char* kUsage =
    "usage: orrin-account-server [--host 127.0.0.1] [--port N] [--data DIR] [--sms-codes-before-captcha N]\n";

std::optional<int> ParseNumber(std::string_view text, int highest) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0 || number > highest) {
    return std::nullopt;
  }
  return number;
}

std::optional<ServerConfig> ParseArguments(int argc, char** argv) {
  ServerConfig config;
  config.dataDir = "./account-server-data";
  // Nothing reads the request records of the program: it keeps none, however long it runs.
  config.recordedRequests = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (option == "--host") {
      config.host = value;
    } else if (option == "--data") {
      config.dataDir = value;
    } else if (option == "--port") {
      const auto port = ParseNumber(value, 65535);
      if (!port) return std::nullopt;
      config.port = *port;
    } else if (option == "--sms-codes-before-captcha") {
      const auto count = ParseNumber(value, 1000);
      if (!count) return std::nullopt;
      config.settings.smsCodesBeforeCaptcha = *count;
    } else {
      return std::nullopt;
    }
  }
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  const auto config = ParseArguments(argc, argv);
  if (!config) {
    std::cerr << kUsage;
    return 2;
  }

  // Blocked before any thread starts, so every server thread inherits the mask and the signals
  // reach only the sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  orrin::accountserver::AccountServer server(*config);
  if (!server.Start()) return 1;
  std::cout << "CA file: " << server.CaFile() << '\n' << "Listening on " << server.BaseUrl() << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
