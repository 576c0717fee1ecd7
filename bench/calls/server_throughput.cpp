// The account server's requests per second with 1, 4 and 16 clients.
//
//   bench_server [seconds=2] [loginseconds=3]
//
// Each client is a thread calling through the API client (its own keep-alive TLS connection), as
// fast as the answers come, for a fixed time: first "/sdk/init", then "/account/login" with an
// account of its own. A login is bounded by the password hash (PBKDF2-HMAC-SHA256 with the
// server's default rounds), whose cost on one core is measured apart and printed. The server runs
// in-process, so clients and server share the machine's cores.

#include <openssl/evp.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "net/TlsTrust.h"
#include "net/UserInfo.h"

namespace {

using orrin::net::CGameApi;

// Runs `call` on `clients` threads for `seconds`; returns the completed calls per second.
template <typename Call>
double Throughput(int clients, double seconds, Call call) {
  std::atomic<bool> running{true};
  std::atomic<uint64_t> completed{0};
  std::atomic<uint64_t> failed{0};
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      while (running.load()) {
        if (call(c)) {
          completed.fetch_add(1);
        } else {
          failed.fetch_add(1);
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  running = false;
  for (auto& thread : threads) thread.join();
  const double elapsed = orrin::bench::SecondsSince(start);
  if (failed.load() > 0)
    std::fprintf(stderr, "bench: %llu calls failed\n", static_cast<unsigned long long>(failed.load()));
  return static_cast<double>(completed.load()) / elapsed;
}

bool Init(int) {
  int32_t errnoValue = 1;
  std::string statsUrl;
  return CGameApi::Instance().SDKInit(errnoValue, statsUrl) && errnoValue == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = static_cast<double>(orrin::bench::Argument(argc, argv, "seconds", 2));
  const double loginSeconds = static_cast<double>(orrin::bench::Argument(argc, argv, "loginseconds", 3));
  orrin::bench::ScratchDir scratch;
  const orrin::accountserver::ServerSettings settings;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server", settings);
  orrin::net::SetConfiguredCaFile(server->CaFile());
  auto& api = CGameApi::Instance();
  if (!api.Init("com.orrin.bench", "bench-game", "bench-device", server->BaseUrl(), "")) return 1;

  int32_t errnoValue = 1;
  std::string pubkey;
  if (!api.GetPublicKey(errnoValue, pubkey) || errnoValue != 0) return 1;
  constexpr int kMostClients = 16;
  std::vector<std::string> passwords;
  for (int c = 0; c < kMostClients; ++c) {
    const std::string name = "bench" + std::to_string(c) + "x" + std::to_string(::getpid());
    orrin::net::CallToken token;
    orrin::net::UserInfo user;
    errnoValue = 1;
    if (!api.NormalRegister(errnoValue, token, name, orrin::net::EncryptPassword(pubkey, "secret123"), user) ||
        errnoValue != 0) {
      std::fprintf(stderr, "bench: registration failed (errno %d)\n", errnoValue);
      return 1;
    }
  }
  const std::string password = orrin::net::EncryptPassword(pubkey, "secret123");
  auto login = [&](int client) {
    orrin::net::CallToken token;
    orrin::net::UserInfo user;
    int32_t loginErrno = 1;
    const std::string name = "bench" + std::to_string(client) + "x" + std::to_string(::getpid());
    return CGameApi::Instance().NormalLogin(loginErrno, token, name, password, user) && loginErrno == 0;
  };

  // The hash alone, on this thread.
  unsigned char derived[32];
  const unsigned char salt[16] = {1, 2, 3};
  const auto hashStart = std::chrono::steady_clock::now();
  PKCS5_PBKDF2_HMAC("secret123", 9, salt, sizeof salt, settings.passwordIterations, EVP_sha256(), sizeof derived,
                    derived);
  const double hashSeconds = orrin::bench::SecondsSince(hashStart);

  (void)Throughput(1, 0.3, Init);  // warm-up
  std::printf("Server requests per second (in-process server, clients through the API client, keep-alive TLS)\n");
  double initOne = 0;
  for (int clients : {1, 4, 16}) {
    const double rate = Throughput(clients, seconds, Init);
    if (clients == 1) initOne = rate;
    std::printf("  /sdk/init      %2d clients: %8.0f requests/s  (%.2fx of 1 client; %.2f ms per request per client)\n",
                clients, rate, rate / initOne, 1e3 * clients / rate);
  }
  double loginOne = 0;
  for (int clients : {1, 4, 16}) {
    const double rate = Throughput(clients, loginSeconds, login);
    if (clients == 1) loginOne = rate;
    std::printf("  /account/login %2d clients: %8.2f requests/s  (%.2fx of 1 client)\n", clients, rate,
                loginOne > 0 ? rate / loginOne : 0.0);
  }
  std::printf("  password hash: PBKDF2-HMAC-SHA256, %d rounds = %.0f ms on one core (at most %.1f logins/s per core)\n",
              settings.passwordIterations, hashSeconds * 1e3, 1.0 / hashSeconds);
  server->Stop();
  return 0;
}
