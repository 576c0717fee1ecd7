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
#include "StatsTestSupport.h"
#include "base/Text.h"
#include "platform/LinuxConnectivity.h"
#include "stats/MachineIds.h"
#include "stats/StaticWrapper.h"
#include "stats/Stats.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::stats {
namespace {

using namespace std::chrono_literals;
using accountserver::AccountServer;
using accountserver::RecordedRequest;
using StatsUtils::Stats;
using test::CountingConnectivity;
using test::ScopedEnv;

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
  ScopedEnv caFile_{"ORRIN_CA_FILE", server_.CaFile()};
  ScopedEnv noProxy_{"no_proxy", std::string("127.0.0.1,localhost")};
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
      {"ideographs beside ASCII", "\xE7\x8E\x8B" "9", "&rolename=\\u738B9&serverid=7"},  // 王9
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
  const ScopedEnv noExtraCa("ORRIN_CA_FILE", std::nullopt);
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

TEST_F(ReporterTest, ABurstOfReportsTakesOneSenderThreadAndArrivesWholeAndInOrder) {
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
  EXPECT_EQ(ReceivedNumbers(hits), Sequence(kBurst)) << "every report arrives once, in the order reported";
  EXPECT_EQ(Stats::Instance().Dropped(), droppedBefore);
}

TEST_F(ReporterTest, ASlowSinkKeepsTheQueueBoundedAndTheNewestReportsAreDroppedAndCounted) {
  orrin::test::ScopedLogCapture log;
  ReportAndReceive(L"SDK_GetUserInfo", L"Success");
  server_.ClearRecords();
  const int threadsBefore = ProcessThreads();
  const uint64_t droppedBefore = Stats::Instance().Dropped();
  constexpr int kBurst = static_cast<int>(StatsUtils::kQueueCapacity) + 300;

  server_.HoldStatsSink();  // the first report's GET waits at the sink; the rest wait in the queue
  const int mostThreads = ReportNumberedBurst(Reporter(), kBurst);
  const uint64_t dropped = Stats::Instance().Dropped() - droppedBefore;
  server_.OpenStatsSink();

  EXPECT_LE(mostThreads, threadsBefore + 1);
  // The queue holds its capacity; at most one more report had left it for the held sink.
  EXPECT_GE(dropped, 299u);
  EXPECT_LE(dropped, 300u);
  const int delivered = kBurst - static_cast<int>(dropped);
  const auto hits = WaitForHits(static_cast<size_t>(delivered), 60s);
  ASSERT_TRUE(Stats::Instance().WaitIdle(10s));
  // The first reports always find room, so they all arrive, in order. A report that came while
  // the queue was full is dropped; one that came after the sender made room again still gets in,
  // so what arrives past them is in order and never twice, but not necessarily contiguous.
  const std::vector<int> numbers = ReceivedNumbers(server_.StatsHits());
  ASSERT_EQ(numbers.size(), static_cast<size_t>(delivered));
  const auto capacity = static_cast<int>(StatsUtils::kQueueCapacity);
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + capacity), Sequence(capacity))
      << "the oldest reports are never dropped";
  EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<int>()) == numbers.end())
      << "reports arrive in the order made and never twice";

  const std::string line = "Statistics: " + std::to_string(dropped) + " reports were dropped, the queue of " +
                           std::to_string(StatsUtils::kQueueCapacity) + " was full";
  const auto messages = log.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1) << "the count is logged once";
}

}  // namespace
}  // namespace orrin::stats
