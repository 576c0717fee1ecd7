// What reporting costs the caller and what reaches the statistics sink.
//
//   bench_report [burst=10000] [steady=3000] [rate=1000] [apicalls=300] [rounds=5]
//                [sinkburst=1000] [sinksteady=3000] [sinkrate=1000] [sinkwait=60] [sinkonly=0]
//                [sinkhttp=0] [sinkdelay=-1]
//
// Against the in-process account server's statistics sink:
//  1. burst: `burst` Report calls back to back; the caller's time per call (median, p99, p99.9),
//     the most threads the process ran, its resident memory, how many reports reached the sink and
//     how many the full queue dropped;
//  2. steady: `steady` Report calls at `rate` per second; the same figures;
//  3. side by side: `apicalls` API calls (the password key, each of which reports an event) with
//     reporting on and with it off, in alternating rounds; the process's CPU time for each (the
//     in-process server's included) and their ratio;
//  4. slow sinks: a statistics sink in Node.js (stats_sink.js) that answers after a fixed delay
//     (0, 5, 20 and 50 ms), once speaking HTTP/1.1 only and once HTTP/2 only, both over TLS. For
//     each: `sinkburst` reports back to back and the time until the sink has received them all (at
//     most `sinkwait` seconds); `sinksteady` reports at `sinkrate` per second, then the exit drain
//     (kExitDrain), and the share the sink received by then; the sender's CPU time per report in
//     both (the process's but the calling thread's, which makes the reports and watches the sink).
//     Each run has a fresh sender with the system's connectivity test, as a starting game has.
//     `sinkonly=1` skips 1 to 3; `sinkhttp=1` or `2` plays only that HTTP version, `sinkdelay=D`
//     only that delay.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "ServerCertificates.h"
#include "base/IEventSink.h"
#include "base/Text.h"
#include "net/CGameApi.h"
#include "net/TlsTrust.h"
#include "platform/CachedConnectivity.h"
#include "platform/LinuxConnectivity.h"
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
    figures.callMicros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
    if (i % 100 == 0) figures.mostThreads = std::max(figures.mostThreads, orrin::bench::Threads());
  }
  figures.residentKiB = orrin::bench::ResidentKiB();
  (void)Stats::Instance().WaitIdle(120s);
  figures.delivered = server.StatsHitCount() - hitsBefore;
  figures.dropped = Stats::Instance().Dropped() - droppedBefore;
  return figures;
}

void PrintRun(const char* name, long count, const RunFigures& f, int threadsBefore) {
  std::printf(
      "  %-28s caller median %.2f us, p99 %.2f us, p99.9 %.2f us; threads %d (+%d); RSS %ld KiB; "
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

// The Node.js sink as a child process, asked for its count over a pipe.
class SinkProcess {
 public:
  SinkProcess(const char* protocol, long delayMs, const orrin::accountserver::CertificatePaths& certificates) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) Fail("no pipe");
    pid_ = ::fork();
    if (pid_ < 0) Fail("no fork");
    if (pid_ == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      const std::string delay = std::to_string(delayMs);
      ::execlp("node", "node", ORRIN_BENCH_DIR "/stats_sink.js", protocol, delay.c_str(),
               certificates.certificateFile.c_str(), certificates.keyFile.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    toChild_ = ::fdopen(toChild[1], "w");
    fromChild_ = ::fdopen(fromChild[0], "r");
    port_ = ReadNumber();
    if (port_ <= 0) Fail("the sink did not start (is node on PATH?)");
  }
  ~SinkProcess() {
    std::fclose(toChild_);  // the sink ends when its input closes
    std::fclose(fromChild_);
    int status = 0;
    (void)::waitpid(pid_, &status, 0);
  }
  SinkProcess(const SinkProcess&) = delete;
  SinkProcess& operator=(const SinkProcess&) = delete;

  [[nodiscard]] std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/stats?n="; }
  // Requests received so far.
  [[nodiscard]] long Received() {
    std::fputs("?\n", toChild_);
    std::fflush(toChild_);
    return ReadNumber();
  }

 private:
  long ReadNumber() {
    char line[64] = {};
    return std::fgets(line, sizeof line, fromChild_) != nullptr ? std::atol(line) : -1;
  }
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "bench: %s\n", why);
    std::exit(1);
  }

  pid_t pid_ = -1;
  std::FILE* toChild_ = nullptr;
  std::FILE* fromChild_ = nullptr;
  long port_ = 0;
};

std::shared_ptr<const orrin::platform::IConnectivity> SystemConnectivity() {
  return std::make_shared<orrin::platform::CachedConnectivity>(std::make_shared<orrin::platform::LinuxConnectivity>());
}

struct SinkFigures {
  double burstSeconds = 0;  // until the sink had every report; the wait limit when it never did
  long burstReceived = 0;
  double burstCpuMicros = 0;  // the sender's, per report
  long steadyReceived = 0;
  uint64_t steadyDropped = 0;
  double steadyCpuMicros = 0;  // the sender's, per report
};

// CPU time of every thread of the process but the calling one.
double OtherThreadsCpuSeconds() { return orrin::bench::CpuSeconds() - orrin::bench::ThreadCpuSeconds(); }

SinkFigures SinkRun(SinkProcess& sink, long burst, long steady, long rate, long waitSeconds) {
  SinkFigures figures;
  const std::string url = sink.Url();
  {
    Stats sender(SystemConnectivity());
    const long before = sink.Received();
    const double cpuBefore = OtherThreadsCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < burst; ++i) sender.Send(orrin::base::Utf8ToWide(url + std::to_string(i)));
    const auto limit = start + std::chrono::seconds(waitSeconds);
    while ((figures.burstReceived = sink.Received() - before) < burst && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(2ms);
    }
    figures.burstSeconds = orrin::bench::SecondsSince(start);
    (void)sender.WaitIdle(5s);  // the last answers, so that their cost counts
    figures.burstCpuMicros = (OtherThreadsCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(burst);
    (void)sender.Shutdown(0ms);
  }
  {
    Stats sender(SystemConnectivity());
    const long before = sink.Received();
    const double cpuBefore = OtherThreadsCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < steady; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / rate));
      sender.Send(orrin::base::Utf8ToWide(url + std::to_string(i)));
    }
    (void)sender.Shutdown(orrin::stats::StatsUtils::kExitDrain);  // as at process exit
    figures.steadyCpuMicros = (OtherThreadsCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(steady);
    std::this_thread::sleep_for(100ms);  // requests already sent reach the sink's count
    figures.steadyReceived = sink.Received() - before;
    figures.steadyDropped = sender.Dropped();
  }
  return figures;
}

struct SinkChoice {
  long httpVersion = 0;  // 1 or 2; 0 for both
  long delayMs = -1;     // one of the delays; -1 for all
};

void SlowSinks(const std::string& serverDir, long burst, long steady, long rate, long waitSeconds, SinkChoice choice) {
  const auto certificates = orrin::accountserver::ServerCertificates::PathsIn(serverDir);
  std::printf(
      "Reports to a slow sink (Node.js over TLS): %ld back to back; %ld at %ld/s then the exit drain of "
      "%lld s\n",
      burst, steady, rate, static_cast<long long>(orrin::stats::StatsUtils::kExitDrain.count()));
  for (const char* protocol : {"h1", "h2"}) {
    if (choice.httpVersion != 0 && protocol[1] - '0' != choice.httpVersion) continue;
    for (const long delayMs : {0L, 5L, 20L, 50L}) {
      if (choice.delayMs >= 0 && delayMs != choice.delayMs) continue;
      SinkProcess sink(protocol, delayMs, certificates);
      const SinkFigures f = SinkRun(sink, burst, steady, rate, waitSeconds);
      std::printf(
          "  %s %2ld ms: burst %ld/%ld in %.2f s (%.0f/s), CPU %.1f us/report; steady %ld/%ld received "
          "(%.1f %%), dropped %llu, CPU %.1f us/report\n",
          protocol, delayMs, f.burstReceived, burst, f.burstSeconds,
          static_cast<double>(f.burstReceived) / f.burstSeconds, f.burstCpuMicros, f.steadyReceived, steady,
          100.0 * static_cast<double>(f.steadyReceived) / static_cast<double>(steady),
          static_cast<unsigned long long>(f.steadyDropped), f.steadyCpuMicros);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long burst = orrin::bench::Argument(argc, argv, "burst", 10000);
  const long steady = orrin::bench::Argument(argc, argv, "steady", 3000);
  const long rate = orrin::bench::Argument(argc, argv, "rate", 1000);
  const long apiCalls = orrin::bench::Argument(argc, argv, "apicalls", 300);
  const long rounds = orrin::bench::Argument(argc, argv, "rounds", 5);
  const long sinkBurst = orrin::bench::Argument(argc, argv, "sinkburst", 1000);
  const long sinkSteady = orrin::bench::Argument(argc, argv, "sinksteady", 3000);
  const long sinkRate = orrin::bench::Argument(argc, argv, "sinkrate", 1000);
  const long sinkWait = orrin::bench::Argument(argc, argv, "sinkwait", 60);
  const bool sinkOnly = orrin::bench::Argument(argc, argv, "sinkonly", 0) != 0;
  const SinkChoice sinkChoice{orrin::bench::Argument(argc, argv, "sinkhttp", 0),
                              orrin::bench::Argument(argc, argv, "sinkdelay", -1)};

  orrin::bench::ScratchDir scratch;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  setenv("ORRIN_CA_FILE", server->CaFile().c_str(), 1);
  if (sinkOnly) {
    server->Stop();  // its certificates stay for the sinks
    SlowSinks(scratch.Path() + "/server", sinkBurst, sinkSteady, sinkRate, sinkWait, sinkChoice);
    return 0;
  }
  auto& api = orrin::net::CGameApi::Instance();
  if (!api.Init("com.orrin.bench", "bench-game", "bench-device", server->BaseUrl(), "")) return 1;
  const std::wstring statsUrl = orrin::base::Utf8ToWide(server->BaseUrl() + "/stats");
  SdkStatisticConfig statistic{};
  orrin::base::CopyToFixedField(statistic.channelid, 36, u"bench-channel", 35);
  orrin::base::CopyToFixedField(statistic.rolename, 64, u"\u5317\u4EAC", 63);
  // The API client's calls reach the reporter through the event sink, wired as the library wires it.
  orrin::base::SetEventSink(&StaticWrapper::Instance());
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
  std::printf(
      "  %ld API calls x %ld interleaved rounds: CPU with reporting %.1f ms, without %.1f ms; "
      "ratio on/off median %.2fx (min %.2f, max %.2f)\n",
      apiCalls, rounds, Median(on) * 1e3, Median(off) * 1e3, Median(ratios), Quantile(ratios, 0), Quantile(ratios, 1));
  StaticWrapper::Instance().SetBaseUrl(L"");
  (void)Stats::Instance().Shutdown(2s);
  server->Stop();  // its certificates stay for the sinks
  SlowSinks(scratch.Path() + "/server", sinkBurst, sinkSteady, sinkRate, sinkWait, sinkChoice);
  return 0;
}
