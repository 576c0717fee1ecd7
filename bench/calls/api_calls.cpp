// Sequential API calls through the API client against a bare libcurl loop, side by side.
//
//   bench_api_calls [calls=1000] [rounds=7]
//
// Both sides POST the SDK init form (the seven common fields and "local_time", multipart) to
// "/sdk/init" of the same in-process account server, one call after another on one thread. The
// bare side reuses one easy handle that trusts one CA file holding the system's roots and the
// server's CA, the cheapest trust set-up libcurl offers; the client side runs CGameApi::SDKInit
// with the server's CA as its extra CA file. Rounds alternate which side goes first. Prints each
// side's median time per call, the rate ratio (client / bare), and the TLS connections the server
// accepted for each side.

#include <curl/curl.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "net/CGameApi.h"
#include "net/TlsTrust.h"

namespace {

using orrin::bench::Median;
using orrin::bench::SecondsSince;

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// One reused handle, the same form as the client sends.
class BareClient {
 public:
  BareClient(const std::string& url, const std::string& caFile) : handle_(curl_easy_init()), url_(url) {
    curl_easy_setopt(handle_, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(handle_, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
  }
  ~BareClient() { curl_easy_cleanup(handle_); }
  BareClient(const BareClient&) = delete;
  BareClient& operator=(const BareClient&) = delete;

  bool Call() {
    curl_mime* form = curl_mime_init(handle_);
    const std::string localTime = LocalTime();
    const std::pair<const char*, const char*> fields[] = {
        {"os_type", "3"},          {"package_name", "com.orrin.bench"},
        {"game_id", "bench-game"}, {"server_id", "1"},
        {"region", "cn"},          {"device_id", "bench-device"},
        {"platform", "guanwang"},  {"local_time", localTime.c_str()}};
    for (const auto& [name, value] : fields) {
      curl_mimepart* part = curl_mime_addpart(form);
      curl_mime_name(part, name);
      curl_mime_data(part, value, CURL_ZERO_TERMINATED);
    }
    curl_easy_setopt(handle_, CURLOPT_MIMEPOST, form);
    body_.clear();
    const CURLcode result = curl_easy_perform(handle_);
    curl_mime_free(form);
    return result == CURLE_OK && body_.find("\"errno\"") != std::string::npos;
  }

 private:
  CURL* handle_;
  std::string url_;
  std::string body_;
};

bool ClientCall() {
  int32_t errnoValue = 1;
  std::string statsUrl;
  return orrin::net::CGameApi::Instance().SDKInit(errnoValue, statsUrl) && errnoValue == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = orrin::bench::Argument(argc, argv, "calls", 1000);
  const long rounds = orrin::bench::Argument(argc, argv, "rounds", 7);
  curl_global_init(CURL_GLOBAL_ALL);
  orrin::bench::ScratchDir scratch;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  const std::string combinedCa = scratch.Path() + "/combined-ca.pem";
  orrin::bench::WriteCombinedCaFile(combinedCa, server->CaFile());

  orrin::net::SetConfiguredCaFile(server->CaFile());
  auto& api = orrin::net::CGameApi::Instance();
  if (!api.Init("com.orrin.bench", "bench-game", "bench-device", server->BaseUrl(), "")) {
    std::cerr << "bench: the API client did not start\n";
    return 1;
  }
  BareClient bare(server->BaseUrl() + "/sdk/init", combinedCa);

  auto timeSide = [&](bool client, uint64_t& connections) {
    const uint64_t before = server->ConnectionCount();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
      if (!(client ? ClientCall() : bare.Call())) {
        std::cerr << "bench: a call failed\n";
        std::exit(1);
      }
    }
    const double seconds = SecondsSince(start);
    connections += server->ConnectionCount() - before;
    return seconds / static_cast<double>(calls);
  };

  // Warm-up: each side opens its connection here.
  uint64_t warmClient = 0;
  uint64_t warmBare = 0;
  for (int i = 0; i < 20; ++i) {
    uint64_t before = server->ConnectionCount();
    if (!ClientCall()) return 1;
    warmClient += server->ConnectionCount() - before;
    before = server->ConnectionCount();
    if (!bare.Call()) return 1;
    warmBare += server->ConnectionCount() - before;
  }
  uint64_t clientConnections = 0;
  uint64_t bareConnections = 0;
  std::vector<double> clientPerCall;
  std::vector<double> barePerCall;
  std::vector<double> ratios;
  for (long round = 0; round < rounds; ++round) {
    double clientTime = 0;
    double bareTime = 0;
    if (round % 2 == 0) {
      clientTime = timeSide(true, clientConnections);
      bareTime = timeSide(false, bareConnections);
    } else {
      bareTime = timeSide(false, bareConnections);
      clientTime = timeSide(true, clientConnections);
    }
    clientPerCall.push_back(clientTime);
    barePerCall.push_back(bareTime);
    ratios.push_back(bareTime / clientTime);
  }
  std::printf(
      "API calls: %ld sequential /sdk/init calls x %ld interleaved rounds (in-process server, TLS, keep-alive)\n",
      calls, rounds);
  std::printf("  API client     median %.1f us/call  (%.0f calls/s), new TLS connections in the rounds: %llu\n",
              Median(clientPerCall) * 1e6, 1.0 / Median(clientPerCall),
              static_cast<unsigned long long>(clientConnections));
  std::printf("  bare libcurl   median %.1f us/call  (%.0f calls/s), new TLS connections in the rounds: %llu\n",
              Median(barePerCall) * 1e6, 1.0 / Median(barePerCall), static_cast<unsigned long long>(bareConnections));
  std::printf("  TLS connections opened in the 20 warm-up calls: API client %llu, bare libcurl %llu\n",
              static_cast<unsigned long long>(warmClient), static_cast<unsigned long long>(warmBare));
  std::printf("  ratio client/bare call rate: median %.2fx (rounds: min %.2f, max %.2f)  goal >= 0.90x\n",
              Median(ratios), orrin::bench::Quantile(ratios, 0), orrin::bench::Quantile(ratios, 1));
  server->Stop();
  return 0;
}
