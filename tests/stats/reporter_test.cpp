// The event reporter end to end: reports built on the calling thread, queued for the statistics
// sender's one thread, and received by the account server's statistics sink over verified TLS; a
// burst of reports keeps the threads and the queue bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AccountServer.h"
#include "ServerCertificates.h"
#include "StatsTestSupport.h"
#include "base/Text.h"
#include "platform/LinuxConnectivity.h"
#include "stats/MachineIds.h"
#include "stats/StaticWrapper.h"
#include "stats/Stats.h"
#include "support/AccountServerFixture.h"
#include "support/CountingConnectivity.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::stats {
namespace {

using namespace std::chrono_literals;
using accountserver::AccountServer;
using accountserver::RecordedRequest;
using orrin::test::CountingConnectivity;
using orrin::test::ScopedEnvironmentVariable;
using StatsUtils::Stats;

class RecordingSink final : public IReportSink {
 public:
  void OnReport(const std::wstring& action, const std::wstring& actionMsg) override {
    std::lock_guard guard(mutex_);
    events_.push_back(base::WideToUtf8(action) + "/" + base::WideToUtf8(actionMsg));
  }
  std::vector<std::string> Events() const {
    std::lock_guard guard(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

struct StatisticField {
  char16_t* field;
  size_t capacity;
};

// The query as the endpoint reads it: every "%XX" turned back into its byte.
std::string PercentDecoded(const std::string& query) {
  std::string decoded;
  for (size_t i = 0; i < query.size(); ++i) {
    if (query[i] == '%' && i + 2 < query.size() && std::isxdigit(static_cast<unsigned char>(query[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(query[i + 2]))) {
      decoded.push_back(static_cast<char>(std::stoi(query.substr(i + 1, 2), nullptr, 16)));
      i += 2;
      continue;
    }
    decoded.push_back(query[i]);
  }
  return decoded;
}

// The threads this process runs now.
int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// The actionMsg of a received report ("...&actionMsg=<value>&sdkversion=...").
std::string ActionMsgOf(const std::string& query) {
  const std::string key = "&actionMsg=";
  const size_t start = query.find(key);
  if (start == std::string::npos) return {};
  const size_t end = query.find('&', start + key.size());
  return query.substr(start + key.size(), end == std::string::npos ? std::string::npos : end - start - key.size());
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    Stats::Instance().SetConnectivity(connectivity_);
    Reporter().SetSink(&sink_);
    SetStatistic({});
    Reporter().SetBaseUrl(base::Utf8ToWide(server_.BaseUrl() + "/stats"));
  }
  void TearDown() override {
    EXPECT_TRUE(Stats::Instance().WaitIdle(10s)) << "a send thread did not end";
    Reporter().SetSink(nullptr);
    Reporter().SetBaseUrl(L"");
    SetStatistic({});
    Stats::Instance().SetConnectivity(std::make_shared<platform::LinuxConnectivity>());
  }

  static StaticWrapper& Reporter() { return StaticWrapper::Instance(); }

  // Hands the reporter a statistic record with `fields` (name, UTF-8 value).
  static void SetStatistic(const std::vector<std::pair<std::string, std::string>>& fields) {
    SdkStatisticConfig statistic{};
    for (const auto& [name, value] : fields) {
      const StatisticField target = Field(statistic, name);
      base::CopyToFixedField(target.field, target.capacity, base::Utf8ToUtf16(value), target.capacity - 1);
    }
    Reporter().ReloadParams(statistic);
  }

  static StatisticField Field(SdkStatisticConfig& s, const std::string& name) {
    if (name == "channelid") return {s.channelid, 36};
    if (name == "roleid") return {s.roleid, 36};
    if (name == "rolename") return {s.rolename, 64};
    if (name == "serverid") return {s.serverid, 36};
    ADD_FAILURE() << "no field " << name;
    return {s.ip, 24};
  }

  // Waits (boundedly) until the sink has received `count` GETs and returns them.
  std::vector<RecordedRequest> WaitForHits(size_t count, std::chrono::milliseconds timeout = 10s) {
    EXPECT_TRUE(test::WaitFor([&] { return server_.StatsHits().size() >= count; }, timeout))
        << "the statistics sink received " << server_.StatsHits().size() << " of " << count << " reports";
    return server_.StatsHits();
  }

  // Reports one event and returns the query that reached the sink.
  std::string ReportAndReceive(const std::wstring& action, const std::wstring& actionMsg) {
    server_.ClearRecords();
    Reporter().Report(action, actionMsg);
    const auto hits = WaitForHits(1);
    return hits.empty() ? std::string() : hits.back().query;
  }

  // The query up to and including the mid2 value.
  static std::string QueryHead(const std::string& action, const std::string& actionMsg) {
    return "action=" + action + "&actionMsg=" + actionMsg + "&sdkversion=1.0.0.1126&mid=" + GetMid() +
           "&mid2=" + GetMid2();
  }

  // Checks that nothing at all reached the server once every send thread has ended.
  void ExpectNoTraffic() {
    ASSERT_TRUE(Stats::Instance().WaitIdle(10s));
    EXPECT_TRUE(server_.Requests().empty()) << server_.Requests().front().path;
  }

  orrin::test::TempDir data_;
  AccountServer server_{accountserver::ServerConfig{data_.Path()}};
  ScopedEnvironmentVariable caFile_{"ORRIN_CA_FILE", server_.CaFile()};
  ScopedEnvironmentVariable noProxy_{"no_proxy", std::string("127.0.0.1,localhost")};
  std::shared_ptr<CountingConnectivity> connectivity_ = std::make_shared<CountingConnectivity>(true);
  RecordingSink sink_;
};

TEST_F(ReporterTest, QueryOfTheExampleCarriesEventVersionIdentifiersAndEncodedRoleName) {
  SetStatistic({{"rolename", "\xE5\x8C\x97\xE4\xBA\xAC"}, {"channelid", "abc"}});  // 北京
  const std::string query = ReportAndReceive(L"API_NormalLogin", L"Success");
  ASSERT_EQ(GetMid().size(), 32u) << "this machine has an identifier";
  EXPECT_EQ(query, QueryHead("API_NormalLogin", "Success") + "&channelid=abc&rolename=\\u5317\\u4EAC");
  EXPECT_TRUE(EndsWith(query, "&channelid=abc&rolename=\\u5317\\u4EAC"));
  EXPECT_EQ(server_.StatsHits().back().method, "GET");
}

TEST_F(ReporterTest, ValuesOutsideTheIdeographRangeArriveUnchanged) {
  struct Case {
    const char* name;
    std::string roleName;
    std::string decodedTail;  // the end of the query as the endpoint decodes it
  };
  const std::vector<Case> cases = {
      {"a space", "Tom Cat", "&rolename=Tom Cat&serverid=7"},
      {"an ampersand", "Tom&Jerry", "&rolename=Tom&Jerry&serverid=7"},
      {"a hash does not cut the query", "#1 hero", "&rolename=#1 hero&serverid=7"},
      {"kana and an accent", "\xE3\x81\x82\xC3\xA9", "&rolename=\xE3\x81\x82\xC3\xA9&serverid=7"},
      {"ideographs beside ASCII",
       "\xE7\x8E\x8B"
       "9",
       "&rolename=\\u738B9&serverid=7"},  // 王9
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetStatistic({{"rolename", c.roleName}, {"serverid", "7"}});
    const std::string query = ReportAndReceive(L"Open_CNormalWnd", L"Success");
    EXPECT_TRUE(EndsWith(PercentDecoded(query), c.decodedTail)) << query;
  }
}

TEST_F(ReporterTest, AllFieldsEmptyEndTheQueryRightAfterMid2) {
  const std::string query = ReportAndReceive(L"SDK_GetUserInfo", L"Success");
  EXPECT_EQ(query, QueryHead("SDK_GetUserInfo", "Success"));
  EXPECT_TRUE(EndsWith(query, "&mid2=" + GetMid2()));
}

TEST_F(ReporterTest, ANewStatisticRecordTakesEffectOnTheNextReport) {
  SetStatistic({{"channelid", "abc"}, {"roleid", "r1"}});
  EXPECT_EQ(ReportAndReceive(L"SDK_OpenLoginPageSync", L"Success"),
            QueryHead("SDK_OpenLoginPageSync", "Success") + "&channelid=abc&roleid=r1");

  SetStatistic({{"roleid", "r2"}});  // the channel became empty
  const std::string query = ReportAndReceive(L"SDK_ReSetStatisticConfig", L"Success");
  EXPECT_EQ(query, QueryHead("SDK_ReSetStatisticConfig", "Success") + "&roleid=r2");
  EXPECT_EQ(query.find("channelid"), std::string::npos);
}

TEST_F(ReporterTest, ServerCallResultsTravelAsTheyAre) {
  EXPECT_EQ(ReportAndReceive(L"API_NormalLogin", L"3100"), QueryHead("API_NormalLogin", "3100"));
  EXPECT_EQ(ReportAndReceive(L"NetFail", L"-7"), QueryHead("NetFail", "-7"));
}

TEST_F(ReporterTest, AReportBeforeTheBaseUrlIsSetMakesNoTraffic) {
  Reporter().SetBaseUrl(L"");
  Reporter().Report(L"SDK_OpenLoginPageSync", L"Success");
  EXPECT_EQ(sink_.Events(), std::vector<std::string>{"SDK_OpenLoginPageSync/Success"}) << "the sink still sees it";
  ExpectNoTraffic();
  EXPECT_EQ(connectivity_->Asked(), 0) << "no send was even started";
}

TEST_F(ReporterTest, AMachineWithoutConnectivityDropsTheReport) {
  connectivity_->SetConnected(false);
  Reporter().Report(L"Download_Start", L"Success");
  ExpectNoTraffic();
  EXPECT_EQ(connectivity_->Asked(), 1) << "the connectivity check comes first";

  connectivity_->SetConnected(true);
  EXPECT_EQ(ReportAndReceive(L"Download_Resume", L"Success"), QueryHead("Download_Resume", "Success"))
      << "nothing was queued: only the new report arrives";
  EXPECT_EQ(server_.StatsHits().size(), 1u);
}

TEST_F(ReporterTest, AServerThatTheTrustedCasDoNotVouchForGetsNothing) {
  const ScopedEnvironmentVariable noExtraCa("ORRIN_CA_FILE", std::nullopt);
  Reporter().Report(L"SDK_GetUserInfo", L"Success");
  ExpectNoTraffic();
  EXPECT_EQ(connectivity_->Asked(), 1);
}

TEST_F(ReporterTest, TheSinkSeesEveryReportBesideTheGet) {
  Reporter().Report(L"SDK_OpenUserPageSync", L"Success");
  Reporter().Report(L"API_GetUserInfo", L"0");
  Reporter().Report(L"SdkUiPathNotExist", L"/no/such/skin.ui");
  const auto hits = WaitForHits(3);
  EXPECT_EQ(sink_.Events(), (std::vector<std::string>{"SDK_OpenUserPageSync/Success", "API_GetUserInfo/0",
                                                      "SdkUiPathNotExist//no/such/skin.ui"}));
  EXPECT_EQ(hits.size(), 3u);
}

// Reports from several threads while the statistic record is swapped back and forth: every report
// carries one whole parameter list, never a mix or a half.
TEST_F(ReporterTest, ConcurrentReloadsNeverMixParameterLists) {
  constexpr int kThreads = 3;
  constexpr int kReportsPerThread = 4;
  const std::string listA = "&channelid=a1&roleid=a2";
  const std::string listB = "&roleid=b1&serverid=b2";
  SetStatistic({{"channelid", "a1"}, {"roleid", "a2"}});

  std::atomic<bool> reporting{true};
  std::vector<std::thread> reporters;
  for (int t = 0; t < kThreads; ++t) {
    reporters.emplace_back([&] {
      for (int i = 0; i < kReportsPerThread; ++i) {
        Reporter().Report(L"Download_Extracting", L"Success");
      }
    });
  }
  std::thread reloader([&] {
    for (int i = 0; reporting.load() && i < 10000; ++i) {
      if (i % 2 == 0) {
        SetStatistic({{"roleid", "b1"}, {"serverid", "b2"}});
      } else {
        SetStatistic({{"channelid", "a1"}, {"roleid", "a2"}});
      }
    }
  });
  for (auto& reporter : reporters) {
    reporter.join();
  }
  reporting = false;
  reloader.join();

  // Many handshakes at once: slow under a sanitizer, hence the longer bound.
  const auto hits = WaitForHits(kThreads * kReportsPerThread, 60s);
  ASSERT_EQ(hits.size(), static_cast<size_t>(kThreads * kReportsPerThread));
  const std::string head = QueryHead("Download_Extracting", "Success");
  for (const auto& hit : hits) {
    EXPECT_TRUE(hit.query == head + listA || hit.query == head + listB) << hit.query;
  }
}

// Reports `count` events numbered from 0 in their actionMsg as fast as the caller can and returns
// the most threads the process ran while doing so.
int ReportNumberedBurst(StaticWrapper& reporter, int count) {
  int mostThreads = ProcessThreads();
  for (int i = 0; i < count; ++i) {
    reporter.Report(L"Download_Extracting", std::to_wstring(i));
    if (i % 64 == 0) mostThreads = std::max(mostThreads, ProcessThreads());
  }
  return std::max(mostThreads, ProcessThreads());
}

// The numbers the statistics sink received, in arrival order.
std::vector<int> ReceivedNumbers(const std::vector<RecordedRequest>& hits) {
  std::vector<int> numbers;
  for (const auto& hit : hits) numbers.push_back(std::stoi(ActionMsgOf(hit.query)));
  return numbers;
}

std::vector<int> Sequence(int count) {
  std::vector<int> numbers(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<size_t>(i)] = i;
  return numbers;
}

// Sorted, to compare with Sequence: reports under way together may reach the server in any order.
std::vector<int> Sorted(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST_F(ReporterTest, ABurstOfReportsTakesOneSenderThreadAndArrivesWholeAndOnce) {
  // One report first, so that the sender thread runs before the count starts.
  ReportAndReceive(L"SDK_GetUserInfo", L"Success");
  server_.ClearRecords();
  const int threadsBefore = ProcessThreads();
  const uint64_t droppedBefore = Stats::Instance().Dropped();
  constexpr int kBurst = 600;  // fits the queue

  const int mostThreads = ReportNumberedBurst(Reporter(), kBurst);

  EXPECT_LE(mostThreads, threadsBefore + 1) << "no thread per report";
  EXPECT_LE(Stats::Instance().SenderThreads(), 1);
  const auto hits = WaitForHits(kBurst, 60s);
  EXPECT_EQ(Sorted(ReceivedNumbers(hits)), Sequence(kBurst)) << "every report arrives, and only once";
  EXPECT_EQ(Stats::Instance().Dropped(), droppedBefore);
}

TEST_F(ReporterTest, ASlowSinkKeepsTheQueueBoundedAndTheNewestReportsAreDroppedAndCounted) {
  orrin::test::ScopedLogCapture log;
  ReportAndReceive(L"SDK_GetUserInfo", L"Success");
  server_.ClearRecords();
  const int threadsBefore = ProcessThreads();
  const uint64_t droppedBefore = Stats::Instance().Dropped();
  constexpr int kBurst = static_cast<int>(StatsUtils::kQueueCapacity) + 300;

  server_.HoldStatsSink();  // the first reports' GETs wait at the sink; the rest wait in the queue
  const int mostThreads = ReportNumberedBurst(Reporter(), kBurst);
  const uint64_t dropped = Stats::Instance().Dropped() - droppedBefore;
  server_.OpenStatsSink();

  EXPECT_LE(mostThreads, threadsBefore + 1);
  // The reports under way count against the capacity with those queued, and none ended while the
  // sink held them: exactly the reports past the capacity were dropped.
  EXPECT_EQ(dropped, 300u);
  const int delivered = kBurst - static_cast<int>(dropped);
  const auto hits = WaitForHits(static_cast<size_t>(delivered), 60s);
  ASSERT_TRUE(Stats::Instance().WaitIdle(10s));
  const std::vector<int> numbers = ReceivedNumbers(server_.StatsHits());
  EXPECT_EQ(Sorted(numbers), Sequence(static_cast<int>(StatsUtils::kQueueCapacity)))
      << "the oldest reports are never dropped, and none arrives twice";

  const std::string line = "Statistics: " + std::to_string(dropped) + " reports were dropped, the queue of " +
                           std::to_string(StatsUtils::kQueueCapacity) + " was full";
  const auto messages = log.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1) << "the count is logged once";
}

// The sink holds every answer: the GETs that reach it before it answers any were under way together.
TEST_F(ReporterTest, ASlowSinkReceivesManyReportsBeforeItAnswersAny) {
  ReportAndReceive(L"SDK_GetUserInfo", L"Success");
  server_.ClearRecords();
  constexpr int kReports = 40;

  server_.HoldStatsSink();
  (void)ReportNumberedBurst(Reporter(), kReports);
  const bool allUnderWay = test::WaitFor([&] { return server_.StatsHits().size() >= kReports; }, 30s);
  const size_t seenWhileHeld = server_.StatsHits().size();
  server_.OpenStatsSink();

  EXPECT_TRUE(allUnderWay) << "the held sink saw " << seenWhileHeld << " of " << kReports << " reports";
  ASSERT_TRUE(Stats::Instance().WaitIdle(10s));
  EXPECT_EQ(Sorted(ReceivedNumbers(server_.StatsHits())), Sequence(kReports));
}

// A sender of its own (the process-wide one must not stop) and a sink that holds its answers.
class SenderShutdownTest : public ReporterTest {
 protected:
  std::wstring NumberedUrl(int number) const {
    return base::Utf8ToWide(server_.BaseUrl() + "/stats?n=" + std::to_string(number));
  }
  Stats sender_{connectivity_};
};

TEST_F(SenderShutdownTest, TheDrainSendsEveryQueuedReportAfterTheSinkAnswersAgain) {
  constexpr int kReports = 250;  // more than can be under way at once: some wait in the queue
  server_.HoldStatsSink();
  for (int i = 0; i < kReports; ++i) sender_.Send(NumberedUrl(i));
  EXPECT_FALSE(sender_.WaitIdle(0ms));
  server_.OpenStatsSink();

  // Generous for a sanitizer; the exit drain itself is kExitDrain.
  EXPECT_TRUE(sender_.Shutdown(30s)) << "everything queued went out";
  EXPECT_EQ(sender_.SenderThreads(), 0);
  std::vector<int> numbers;
  for (const auto& hit : server_.StatsHits()) numbers.push_back(std::stoi(hit.query.substr(2)));
  EXPECT_EQ(Sorted(numbers), Sequence(kReports));
  EXPECT_EQ(sender_.Dropped(), 0u);
}

TEST_F(SenderShutdownTest, TheGetsUnderWayAreAbortedWhenTheDrainTimeIsUp) {
  server_.HoldStatsSink();
  for (int i = 0; i < 10; ++i) sender_.Send(NumberedUrl(i));
  ASSERT_TRUE(test::WaitFor([&] { return !server_.StatsHits().empty(); }, 30s)) << "a GET is under way";

  EXPECT_FALSE(sender_.Shutdown(100ms)) << "the held sink answered nothing";
  EXPECT_EQ(sender_.SenderThreads(), 0) << "the sender ended although its GETs were never answered";
  sender_.Send(NumberedUrl(99));
  EXPECT_EQ(sender_.SenderThreads(), 0) << "a stopped sender takes no more reports";
  server_.OpenStatsSink();
}

// Reports queued back to back under three trusts: the server's CA, a missing file, the server's CA
// again. The open connections were verified under the first; the report under the missing file
// must not ride on them, and the third may use the CA file again.
TEST_F(ReporterTest, AReportGoesOnlyOverConnectionsVerifiedUnderItsOwnCaFile) {
  Stats sender(connectivity_);
  const auto url = [this](int number) {
    return base::Utf8ToWide(server_.BaseUrl() + "/stats?n=" + std::to_string(number));
  };
  sender.Send(url(0));
  ASSERT_TRUE(sender.WaitIdle(30s));
  sender.Send(url(1));
  {
    const ScopedEnvironmentVariable missingCa("ORRIN_CA_FILE", data_.Path() + "/no-such-ca.pem");
    sender.Send(url(2));
  }
  sender.Send(url(3));
  EXPECT_TRUE(sender.Shutdown(30s));

  std::vector<std::string> queries;
  for (const auto& hit : server_.StatsHits()) queries.push_back(hit.query);
  std::sort(queries.begin(), queries.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"n=0", "n=1", "n=3"}));
}

// nginx over TLS, once offering HTTP/2 by ALPN and once HTTP/1.1 only: the reports take HTTP/2
// where the server offers it and still arrive where it does not.
TEST_F(ReporterTest, ReportsTravelOverHttp2WhereTheServerOffersIt) {
  if (orrin::test::NginxServer::Program().empty()) GTEST_SKIP() << "nginx is not installed";
  const auto certificates = accountserver::ServerCertificates::PathsIn(data_.Path());
  orrin::test::TempDir served;
  orrin::test::WriteFile(served.File("stats"), "ok");
  struct Case {
    const char* name;
    bool http2;
    std::string protocol;  // as the server saw it
  };
  const std::vector<Case> cases = {{"HTTP/2 offered", true, "HTTP/2.0"}, {"HTTP/1.1 only", false, "HTTP/1.1"}};
  constexpr size_t kReports = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orrin::test::NginxServer::Options options;
    options.certificateFile = certificates.certificateFile.string();
    options.keyFile = certificates.keyFile.string();
    options.http2 = c.http2;
    const orrin::test::NginxServer nginx(served.Path(), options);
    ASSERT_TRUE(nginx.Running()) << nginx.StartError();
    Stats sender(connectivity_);
    for (size_t i = 0; i < kReports; ++i) sender.Send(base::Utf8ToWide(nginx.Url("/stats?n=" + std::to_string(i))));
    EXPECT_TRUE(sender.Shutdown(30s));

    const std::vector<std::string> log = nginx.AccessLog(kReports);
    EXPECT_EQ(log.size(), kReports);
    for (const std::string& line : log) {
      EXPECT_EQ(line.rfind("GET /stats 200 ", 0), 0u) << line;
      EXPECT_TRUE(EndsWith(line, " protocol=" + c.protocol)) << line;
    }
  }
}

}  // namespace
}  // namespace orrin::stats
