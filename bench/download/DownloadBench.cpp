// The downloader's measurements, one per command, each printing "key=value" lines:
//   fetch URL FILE      downloads URL into FILE with the library's ranged download, resuming from
//                       the file's size as the download worker does; prints seconds, offset and
//                       the bytes received
//   extract ZIP FOLDER  unpacks ZIP into FOLDER with the library's extraction; prints seconds and
//                       the resident memory the extraction added at its peak (KiB)
// The server's certificate authority comes from ORRIN_CA_FILE.

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/Text.h"
#include "download/ExtractZip.h"
#include "net/CGameApi.h"
#include "net/FileTransfers.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Received {
  uint64_t last = 0;
};

void Progress(uint64_t current, uint64_t /*total*/, void* context) { static_cast<Received*>(context)->last = current; }

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int Fetch(const std::string& url, const std::string& file) {
  // Starts libcurl as the library does before any transfer.
  if (!orrin::net::CGameApi::Instance().Init("bench", "bench", "bench", url, "")) {
    std::fprintf(stderr, "fetch: the HTTP library did not start\n");
    return 1;
  }
  struct stat info {};
  const uint64_t offset = stat(file.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  Received received{offset};
  const auto start = Clock::now();
  const bool ok =
      orrin::net::DownloadFilebyOffset(url, orrin::base::Utf8ToWide(file), offset, &received, &Progress, nullptr);
  const double seconds = Seconds(start);
  stat(file.c_str(), &info);
  std::printf("ok=%d\nseconds=%.3f\noffset=%llu\nreceived=%llu\nsize=%llu\n", ok ? 1 : 0, seconds,
              static_cast<unsigned long long>(offset), static_cast<unsigned long long>(info.st_size - offset),
              static_cast<unsigned long long>(info.st_size));
  return ok ? 0 : 1;
}

int Extract(const std::string& zip, const std::string& folder) {
  const long before = ResidentKiB();
  const auto start = Clock::now();
  const auto outcome = orrin::download::ExtractZip(orrin::base::Utf8ToWide(zip), orrin::base::Utf8ToWide(folder + "/"));
  const double seconds = Seconds(start);
  std::printf("ok=%d\nseconds=%.3f\nextra_kib=%ld\n", outcome == orrin::download::ExtractOutcome::Completed ? 1 : 0,
              seconds, PeakKiB() - before);
  return outcome == orrin::download::ExtractOutcome::Completed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "fetch" && argc == 4) return Fetch(argv[2], argv[3]);
  if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
  std::fprintf(stderr, "usage: orrin-download-bench fetch URL FILE | extract ZIP FOLDER\n");
  return 2;
}
