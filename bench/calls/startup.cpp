// Initialisation as a game sees it, CreateQVRGameSDK to OnInitResult(true), against a bare libcurl
// program making the same two requests, side by side.
//
//   bench_startup [rounds=15]
//
// The trust store, libcurl's global state and the machine identifier belong to the process, so
// every measurement runs in a fresh process: this program starts the account server in-process on
// 127.0.0.1 and plays each round by starting one program per side, in alternating order. Each
// child times only its own work (not its start) and prints it. Both programs sit beside this one.
//   sdk   bench_startup_sdk, copied into the game's folder beside a "GameConfig.ini": it loads
//         libOrrinGameSDK64.so with dlopen as a game does, then times CreateQVRGameSDK to
//         OnInitResult(true) with the server's CA as extra CA file (ORRIN_CA_FILE), the real skin
//         folder and headless windows;
//   bare  bench_startup_bare, which links libcurl alone: curl_global_init, one easy handle
//         trusting a hashed directory that holds the system's roots and the server's CA
//         (CURLOPT_CAPATH, libcurl's cheapest start), then the two requests of the initialisation
//         as the client sends them: the multipart form of the common fields and "local_time" to
//         "/sdk/init" and to "/account/negotiate", on one kept-alive connection.
// Neither program links anything that sets OpenSSL up before its window, so both read OpenSSL's
// configuration file inside it, as a process does on its first use of OpenSSL.
// A first round of each side is not counted (it writes the machine id cache and warms the disk
// cache). Prints each side's median wall time and spread, the CPU time the child spent in that
// window (all its threads; steadier than wall time on a shared machine), and the ratios sdk / bare.

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using orrin::bench::Median;
using orrin::bench::Quantile;

constexpr const char* kChildResult = "startup-ms=";
constexpr const char* kChildCpu = "cpu-ms=";

// What a child measured: the wall time of its work and the CPU time all its threads spent on it.
struct Measurement {
  double wallMs = 0;
  double cpuMs = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// Hash names of the system's directory linked into `directory`, then the server's CA under the
// next free name of its subject hash: what `openssl rehash` would make of both together.
void MakeHashedDirectory(const std::string& directory, const std::string& serverCaFile) {
  std::filesystem::create_directories(directory);
  std::string systemDirectory = "/etc/ssl/certs";
  if (CURL* handle = curl_easy_init()) {
    const char* path = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &path) == CURLE_OK && path != nullptr) systemDirectory = path;
    curl_easy_cleanup(handle);
  }
  size_t linked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(systemDirectory)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 10 || name[8] != '.' || name.find_first_not_of("0123456789abcdef") != 8) continue;
    std::filesystem::create_symlink(std::filesystem::canonical(entry.path()), directory + "/" + name);
    ++linked;
  }
  if (linked == 0) Fail("the system has no hashed CA directory at " + systemDirectory);
  FILE* file = std::fopen(serverCaFile.c_str(), "r");
  X509* ca = file == nullptr ? nullptr : PEM_read_X509(file, nullptr, nullptr, nullptr);
  if (file != nullptr) std::fclose(file);
  if (ca == nullptr) Fail("cannot read the server's CA");
  char hash[9] = {};
  std::snprintf(hash, sizeof hash, "%08lx", X509_subject_name_hash(ca));
  X509_free(ca);
  for (int sequence = 0;; ++sequence) {
    const std::string name = directory + "/" + hash + "." + std::to_string(sequence);
    if (!std::filesystem::exists(std::filesystem::symlink_status(name))) {
      std::filesystem::copy_file(serverCaFile, name);
      return;
    }
  }
}

double NumberAfter(const std::string& output, const std::string& key, const std::string& command) {
  const size_t at = output.rfind(key);
  if (at == std::string::npos) Fail("a child printed no " + key + " " + command);
  return std::strtod(output.c_str() + at + key.size(), nullptr);
}

Measurement RunChild(const std::string& command) {
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) Fail("cannot start a child");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  if (::pclose(child) != 0) Fail("a child failed: " + command);
  return {NumberAfter(output, kChildResult, command), NumberAfter(output, kChildCpu, command)};
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = orrin::bench::Argument(argc, argv, "rounds", 15);
  orrin::bench::ScratchDir scratch;
  const std::string game = scratch.Path() + "/game";
  const std::string home = scratch.Path() + "/home";
  const std::string hashed = scratch.Path() + "/capath";
  std::filesystem::create_directories(game);
  std::filesystem::create_directories(home);
  for (const char* variable : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
    setenv(variable, home.c_str(), 1);
  }
  setenv("ORRIN_UI_BACKEND", "headless", 1);
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  setenv("ORRIN_CA_FILE", server->CaFile().c_str(), 1);
  MakeHashedDirectory(hashed, server->CaFile());
  std::ofstream(game + "/GameConfig.ini")
      << "[Login]\nGameId=bench-game\nPackageName=bench.package\nUrlRoot=" << server->BaseUrl() << "\n";

  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) Fail("cannot find this program");
  const std::string program = std::string(self, static_cast<size_t>(length));
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  // The host finds its settings files beside its own executable.
  std::filesystem::copy_file(folder + "bench_startup_sdk", game + "/bench_startup_sdk");
  std::filesystem::permissions(game + "/bench_startup_sdk", std::filesystem::perms::owner_all);
  const std::string sdkCommand = "'" + game + "/bench_startup_sdk' " + server->BaseUrl();
  const std::string bareCommand = "'" + folder + "bench_startup_bare' " + server->BaseUrl() + " '" + hashed + "'";

  (void)RunChild(sdkCommand);
  (void)RunChild(bareCommand);
  std::vector<double> sdk, bare, ratios, sdkCpu, bareCpu;
  for (long round = 0; round < rounds; ++round) {
    Measurement sdkSide;
    Measurement bareSide;
    if (round % 2 == 0) {
      sdkSide = RunChild(sdkCommand);
      bareSide = RunChild(bareCommand);
    } else {
      bareSide = RunChild(bareCommand);
      sdkSide = RunChild(sdkCommand);
    }
    sdk.push_back(sdkSide.wallMs);
    bare.push_back(bareSide.wallMs);
    sdkCpu.push_back(sdkSide.cpuMs);
    bareCpu.push_back(bareSide.cpuMs);
    ratios.push_back(sdkSide.wallMs / bareSide.wallMs);
  }
  std::printf(
      "Start-up: CreateQVRGameSDK to OnInitResult(true) against bare libcurl doing /sdk/init and "
      "/account/negotiate, %ld interleaved rounds, a fresh process per measurement (in-process server)\n",
      rounds);
  auto print = [](const char* name, const std::vector<double>& values, const std::vector<double>& cpu) {
    std::printf("  %-13s median %.2f ms  (min %.2f, max %.2f); CPU of the process in that time: median %.2f ms\n", name,
                Median(values), Quantile(values, 0), Quantile(values, 1), Median(cpu));
  };
  print("SDK", sdk, sdkCpu);
  print("bare libcurl", bare, bareCpu);
  std::printf("  ratio SDK/bare: %.2fx of the medians; per round median %.2fx (min %.2f, max %.2f)  goal <= 1.30x\n",
              Median(sdk) / Median(bare), Median(ratios), Quantile(ratios, 0), Quantile(ratios, 1));
  std::printf("  CPU ratio SDK/bare: %.2fx of the medians\n", Median(sdkCpu) / Median(bareCpu));
  server->Stop();
  return 0;
}
