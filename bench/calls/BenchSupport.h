#pragma once
// What the call benchmarks share: a temporary folder, the account server in-process on 127.0.0.1,
// clocks, order statistics and the process's own figures (threads, memory, CPU time).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AccountServer.h"

namespace orrin::bench {

// A fresh folder under /tmp, removed with its content at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The account server on an ephemeral port of 127.0.0.1 with its data in `dir`, recording nothing.
// Exits the program when it cannot start.
[[nodiscard]] std::unique_ptr<accountserver::AccountServer> StartServer(const std::string& dir,
                                                                        accountserver::ServerSettings settings = {});

// The system's CA bundle as libcurl finds it, followed by `extraCaFile`, written to `path`: the one
// CA file a bare libcurl program would be given.
void WriteCombinedCaFile(const std::string& path, const std::string& extraCaFile);

[[nodiscard]] double SecondsSince(std::chrono::steady_clock::time_point start);
// The value at fraction `q` (0..1) of the sorted values (nearest rank); 0 for none.
[[nodiscard]] double Quantile(std::vector<double> values, double q);
[[nodiscard]] double Median(std::vector<double> values);

// Figures of this process from /proc/self/status and getrusage.
[[nodiscard]] int Threads();
[[nodiscard]] long ResidentKiB();
[[nodiscard]] long PeakResidentKiB();
[[nodiscard]] double CpuSeconds();        // user + system, every thread
[[nodiscard]] double ThreadCpuSeconds();  // user + system, the calling thread

// "key=value" arguments: the value of `key`, or `fallback`.
[[nodiscard]] long Argument(int argc, char** argv, const std::string& key, long fallback);

}  // namespace orrin::bench
