/*
 * Helpers shared by the call benchmarks: a scratch folder made with mkdtemp and removed
 * recursively on destruction, an in-process account server, a merged CA file, wall-clock timing,
 * nearest-rank quantiles, and this process's thread, memory and CPU figures from /proc/self/status
 * and getrusage. Setup failures end the process with status 1 instead of returning an error.
 */
#include "BenchSupport.h"

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace orrin::bench {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orrin-bench-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the created
  // folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "bench: cannot create a temporary folder\n";
    std::exit(1);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors go into the error_code, so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<accountserver::AccountServer> StartServer(const std::string& dir,
                                                          accountserver::ServerSettings settings) {
  accountserver::ServerConfig config;
  config.dataDir = dir;
  config.settings = std::move(settings);
  config.recordedRequests = 0;
  auto server = std::make_unique<accountserver::AccountServer>(config);
  if (!server->Start()) {
    std::cerr << "bench: the account server did not start\n";
    std::exit(1);
  }
  return server;
}

void WriteCombinedCaFile(const std::string& path, const std::string& extraCaFile) {
  std::string systemBundle;
  if (CURL* handle = curl_easy_init()) {
    const char* file = nullptr;
    // CURLINFO_CAINFO reports libcurl's default bundle path; when it has none, only the extra file
    // is written.
    if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr) systemBundle = file;
    curl_easy_cleanup(handle);
  }
  std::ofstream out(path, std::ios::binary);
  for (const std::string& part : {systemBundle, extraCaFile}) {
    if (part.empty()) continue;
    std::ifstream in(part, std::ios::binary);
    // The newline keeps the last certificate of one file from running into the first of the next.
    out << in.rdbuf() << "\n";
  }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // This picks the nearest rank. With 5 values and q=0.99, 0.99*4+0.5=4.46 gives index 4; with
  // q=0.5 it gives index 2.
  const auto rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  // The min keeps a q above 1 inside the vector.
  return values[std::min(rank, values.size() - 1)];
}

double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

namespace {

long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // rfind at position 0 is a prefix test. The colon stops a name from matching a longer field,
    // and -1 means the field is absent.
    if (line.rfind(name + ":", 0) == 0) {
      std::istringstream value(line.substr(name.size() + 1));
      long number = -1;
      value >> number;
      return number;
    }
  }
  return -1;
}

}  // namespace

int Threads() { return static_cast<int>(StatusField("Threads")); }
long ResidentKiB() { return StatusField("VmRSS"); }
long PeakResidentKiB() { return StatusField("VmHWM"); }

namespace {

double UsageSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double CpuSeconds() { return UsageSeconds(RUSAGE_SELF); }

double ThreadCpuSeconds() { return UsageSeconds(RUSAGE_THREAD); }

long Argument(int argc, char** argv, const std::string& key, long fallback) {
  const std::string prefix = key + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The first matching argument wins, and a non-numeric value gives 0.
    if (argument.rfind(prefix, 0) == 0) return std::strtol(argument.c_str() + prefix.size(), nullptr, 10);
  }
  return fallback;
}

}  // namespace orrin::bench
