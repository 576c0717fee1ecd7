// One measurement of loading the SDK library in a fresh process, as a game's dlopen does:
// prints "load_ms=T rss_kib=R added_kib=A" (the wall time of dlopen, the process's resident set
// after it and how much the load added to it). Exit code 1 when the library cannot be loaded.
//
//   orrin-load-probe LIBRARY

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  const long before = ResidentKib();
  const auto start = std::chrono::steady_clock::now();
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  const auto end = std::chrono::steady_clock::now();
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  const long after = ResidentKib();
  std::printf("load_ms=%.2f rss_kib=%ld added_kib=%ld\n",
              std::chrono::duration<double, std::milli>(end - start).count(), after, after - before);
  return 0;
}
