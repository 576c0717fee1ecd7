// What reporting costs the caller and what reaches the statistics sink.
//
//   bench_report [burst=10000] [steady=3000] [rate=1000] [apicalls=300] [rounds=5]
//
// Against the in-process account server's statistics sink:
//  1. burst: `burst` Report calls back to back; the caller's time per call (median, p99, p99.9),
//     the most threads the process ran, its resident memory, how many reports reached the sink and
//     how many the full queue dropped;
//  2. steady: `steady` Report calls at `rate` per second; the same figures;
//  3. side by side: `apicalls` API calls (the password key, each of which reports an event) with
//     reporting on and with it off, in alternating rounds; the process's CPU time for each (the
//     in-process server's included) and their ratio.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/TlsTrust.h"
#include "stats/StaticWrapper.h"
#include "stats/Stats.h"

namespace {

using namespace std::chrono_literals;
using orrin::bench::Median;
using orrin::bench::Quantile;
using orrin::stats::StaticWrapper;
using orrin::stats::StatsUtils::Stats;

struct RunFigures {
  std::vector<double> callMicros;
  int mostThreads = 0;
  long residentKiB = 0;
  uint64_t delivered = 0;
  uint64_t dropped = 0;
};

RunFigures ReportRun(orrin::accountserver::AccountServer& server, long count, long ratePerSecond) {
  RunFigures figures;
  figures.callMicros.reserve(static_cast<size_t>(count));
  const uint64_t hitsBefore = server.StatsHitCount();
  const uint64_t droppedBefore = Stats::Instance().Dropped();
  figures.mostThreads = orrin::bench::Threads();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    if (ratePerSecond > 0) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / ratePerSecond));
    }
    const std::wstring message = std::to_wstring(i);
    const auto before = std::chrono::steady_clock::now();
    StaticWrapper::Instance().Report(L"Download_Extracting", message);
    figures.callMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
    if (i % 100 == 0) figures.mostThreads = std::max(figures.mostThreads, orrin::bench::Threads());
  }
  figures.residentKiB = orrin::bench::ResidentKiB();
  (void)Stats::Instance().WaitIdle(120s);
  figures.delivered = server.StatsHitCount() - hitsBefore;
  figures.dropped = Stats::Instance().Dropped() - droppedBefore;
  return figures;
}

void PrintRun(const char* name, long count, const RunFigures& f, int threadsBefore) {
  std::printf("  %-28s caller median %.2f us, p99 %.2f us, p99.9 %.2f us; threads %d (+%d); RSS %ld KiB; "
              "reached the sink %llu/%ld (%.2fx), dropped %llu\n",
              name, Median(f.callMicros), Quantile(f.callMicros, 0.99), Quantile(f.callMicros, 0.999), f.mostThreads,
              f.mostThreads - threadsBefore, f.residentKiB, static_cast<unsigned long long>(f.delivered), count,
              static_cast<double>(f.delivered) / static_cast<double>(count), static_cast<unsigned long long>(f.dropped));
}

double ApiCallsCpu(long calls) {
  const double before = orrin::bench::CpuSeconds();
  for (long i = 0; i < calls; ++i) {
    int32_t errnoValue = 1;
    std::string key;
    if (!orrin::net::CGameApi::Instance().GetPublicKey(errnoValue, key) || errnoValue != 0) {
      std::fprintf(stderr, "bench: a call failed\n");
      std::exit(1);
    }
  }
  (void)Stats::Instance().WaitIdle(60s);  // the reports' cost counts too
  return orrin::bench::CpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const long burst = orrin::bench::Argument(argc, argv, "burst", 10000);
  const long steady = orrin::bench::Argument(argc, argv, "steady", 3000);
  const long rate = orrin::bench::Argument(argc, argv, "rate", 1000);
  const long apiCalls = orrin::bench::Argument(argc, argv, "apicalls", 300);
  const long rounds = orrin::bench::Argument(argc, argv, "rounds", 5);

  orrin::bench::ScratchDir scratch;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  setenv("ORRIN_CA_FILE", server->CaFile().c_str(), 1);
  auto& api = orrin::net::CGameApi::Instance();
  if (!api.Init("com.orrin.bench", "bench-game", "bench-device", server->BaseUrl(), "")) return 1;
  const std::wstring statsUrl = orrin::base::Utf8ToWide(server->BaseUrl() + "/stats");
  SdkStatisticConfig statistic{};
  orrin::base::CopyToFixedField(statistic.channelid, 36, u"bench-channel", 35);
  orrin::base::CopyToFixedField(statistic.rolename, 64, u"\u5317\u4EAC", 63);
  StaticWrapper::Instance().ReloadParams(statistic);
  StaticWrapper::Instance().SetBaseUrl(statsUrl);

  // One report first: the sender thread and its connection exist before the counts start.
  StaticWrapper::Instance().Report(L"SDK_GetUserInfo", L"Success");
  (void)Stats::Instance().WaitIdle(10s);
  const int threadsBefore = orrin::bench::Threads();
  std::printf("Reports: Report caller time and delivery (in-process statistics sink over TLS), threads before: %d\n",
              threadsBefore);
  const RunFigures burstRun = ReportRun(*server, burst, 0);
  PrintRun("burst, back to back:", burst, burstRun, threadsBefore);
  const RunFigures steadyRun = ReportRun(*server, steady, rate);
  char steadyName[64];
  std::snprintf(steadyName, sizeof steadyName, "steady, %ld/s:", rate);
  PrintRun(steadyName, steady, steadyRun, threadsBefore);
  std::printf("  burst vs goal: median %.2fx of 5 us, p99 %.2fx of 50 us; peak RSS %ld KiB\n",
              Median(burstRun.callMicros) / 5.0, Quantile(burstRun.callMicros, 0.99) / 50.0,
              orrin::bench::PeakResidentKiB());

  // Reporting on and off, side by side.
  std::vector<double> on;
  std::vector<double> off;
  std::vector<double> ratios;
  (void)ApiCallsCpu(20);
  for (long round = 0; round < rounds; ++round) {
    double cpuOn = 0;
    double cpuOff = 0;
    for (int side = 0; side < 2; ++side) {
      const bool reporting = (side == 0) == (round % 2 == 0);
      StaticWrapper::Instance().SetBaseUrl(reporting ? statsUrl : L"");
      (reporting ? cpuOn : cpuOff) = ApiCallsCpu(apiCalls);
    }
    on.push_back(cpuOn);
    off.push_back(cpuOff);
    ratios.push_back(cpuOn / cpuOff);
  }
  std::printf("  %ld API calls x %ld interleaved rounds: CPU with reporting %.1f ms, without %.1f ms; "
              "ratio on/off median %.2fx (min %.2f, max %.2f)\n",
              apiCalls, rounds, Median(on) * 1e3, Median(off) * 1e3, Median(ratios), Quantile(ratios, 0),
              Quantile(ratios, 1));
  StaticWrapper::Instance().SetBaseUrl(L"");
  (void)Stats::Instance().Shutdown(2s);
  server->Stop();
  return 0;
}
