// The manager and the page openers in-process, where the report sink and the host folder can be set.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "OrrinGameSDK.h"
#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolders.h"
#include "session/CSessionMgr.h"
#include "platform/IConnectivity.h"
#include "platform/LinuxConnectivity.h"
#include "stats/MachineIds.h"
#include "stats/Stats.h"
#include "stats/StaticWrapper.h"
#include "net/CurlRuntime.h"
#include "download/DownloadEngine.h"
#include "net/ICurlRuntime.h"
#include "support/AccountServerFixture.h"
#include "support/FixedField.h"
#include "support/InitConfig.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"
#include "kit/ImageSystem.h"
#include "kit/SkinResources.h"
#include "kit/WindowApi.h"
#include "ui/framework/CountdownWindows.h"

namespace orrin::sdk {
namespace {

using test::PutField;
using test::TempDir;
using test::WriteFile;

// Creates the folder with any missing parents and returns the path, so it can initialise a member
// after launcher_ in declaration order.
std::string MakeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

class ManagerTest : public test::AccountServerTest {
 protected:
  // The sink, the log directory and logging are set before any export runs, so every event and log
  // line of the test lands where the test reads it.
  void SetUp() override {
    AccountServerTest::SetUp();
    stats::StaticWrapper::Instance().SetSink(&sink_);
    base::CSdkLogger::Instance().SetLogDirectory(base::Utf8ToWide(launcher_.Path()));
    base::CSdkLogger::Instance().SetEnabled(true);
    config_ = std::make_unique<SdkInitConfig>(test::MakeInitConfig(listener_, {.gameId = "record-game",
                                                                               .packageName = "record.package",
                                                                               .urlRoot = Server().BaseUrl(),
                                                                               .uiResourcePath = skin_.Path()}));
  }
  // ResetUserData clears the user that tests put into the singleton session, so it does not carry
  // into the next test.
  void TearDown() override {
    ReleaseQVRGameSDK();
    // The downloader opener starts a download whose worker reports into this test's sink: it must
    // have ended before the sink goes.
    EXPECT_TRUE(download::WaitForDownloadWorkers(std::chrono::seconds(60))) << "a download worker outlived its test";
    base::CSdkLogger::Instance().SetEnabled(false);
    stats::StaticWrapper::Instance().SetSink(nullptr);
    session::CSessionMgr::Instance().ResetUserData();
    AccountServerTest::TearDown();
  }

  // Drops the statistics hits, so the list holds only the account API calls in the order the
  // server got them.
  std::vector<std::string> ApiPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : Server().Requests()) {
      if (request.path != "/stats") paths.push_back(request.path);
    }
    return paths;
  }

  // Reads the whole log file that the logger writes into the launcher folder set in SetUp.
  std::string Log() const { return test::ReadFile(base::CSdkLogger::Instance().Path()); }

  // The game lives one folder below the launcher's folder, as the downloader lays it out.
  TempDir launcher_;
  // Members are initialised in declaration order, so launcher_ exists before gameFolder_ is made
  // inside it, and gameFolder_ exists before hostFolder_ uses it.
  std::string gameFolder_ = MakeFolder(launcher_.File("game"));
  TempDir skin_;
  // The host folder is the game folder, where GameConfig.ini and Config.ini are looked up.
  platform::ScopedHostFolder hostFolder_{gameFolder_};
  // The settings file of each case decides the CA file; the environment names the server's CA.
  test::ScopedEnvironmentVariable caFile_{"ORRIN_CA_FILE", Server().CaFile()};
  orrin::test::RecordingSink sink_;
  test::RecordingListener listener_;
  std::unique_ptr<SdkInitConfig> config_;
};

TEST_F(ManagerTest, GameConfigValuesOverrideTheRecordOnlyWhenNotEmpty) {
  struct Case {
    const char* name;
    const char* file;  // null: no settings file
    const char* expectedLine;
  };
  // Section and key names match in any case ([login], gameid). An empty value keeps the record's
  // value, and a 70-character GameId is cut to its first 63 characters.
  const Case cases[] = {
      {"no file", nullptr, "gameId: record-game, packageName: record.package, urlRoot: https://127.0.0.1:"},
      {"empty values", "[Login]\nGameId=\nPackageName=\nUrlRoot=\n",
       "gameId: record-game, packageName: record.package, urlRoot: https://127.0.0.1:"},
      {"all set", "[login]\ngameid=file-game\nPackageName=file.package\nUrlRoot=https://127.0.0.1:1/file\n",
       "gameId: file-game, packageName: file.package, urlRoot: https://127.0.0.1:1/file"},
      {"only the url", "[Login]\nUrlRoot=https://127.0.0.1:2\n",
       "gameId: record-game, packageName: record.package, urlRoot: https://127.0.0.1:2"},
      {"value longer than its buffer",
       "[Login]\nGameId=0123456789012345678901234567890123456789012345678901234567890123456789\n",
       "gameId: 012345678901234567890123456789012345678901234567890123456789012, packageName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a settings file, since an earlier case may have written one.
    std::remove((gameFolder_ + "/GameConfig.ini").c_str());
    if (c.file != nullptr) WriteFile(gameFolder_ + "/GameConfig.ini", c.file);
    // The log is read in full, so each case's expected line only needs to appear somewhere among
    // the lines of all initialisations so far.
    CreateQVRGameSDK(config_.get());
    EXPECT_NE(Log().find(std::string("SDK init started, ") + c.expectedLine), std::string::npos);
  }
}

TEST_F(ManagerTest, TheCountdownReachesTheWindowsOnceTheManagerExistsBeforeAnyWindowOpens) {
  CreateQVRGameSDK(config_.get());
  // No window is open, yet the session already points its countdown listener at the window
  // notifier.
  ASSERT_TRUE(kit::EnumerateWindows().empty());
  EXPECT_EQ(session::CSessionMgr::Instance().countdownListener.load(), &ui::NotifyCountdownWindows);
}

TEST_F(ManagerTest, PackageUrlComesFromTheSettingsFile) {
  // A non-ASCII URL must pass from the UTF-8 file into the wide string intact.
  WriteFile(gameFolder_ + "/GameConfig.ini", "[Login]\nPackageUrl=https://cdn.example/游戏.zip\n");
  CreateQVRGameSDK(config_.get());
  auto& session = session::CSessionMgr::Instance();
  EXPECT_EQ(session.PackageUrl(), L"https://cdn.example/游戏.zip");
  // The settings path is Config.ini in the host folder, not in the launcher folder.
  EXPECT_EQ(session.SettingsPath(), base::Utf8ToWide(gameFolder_ + "/Config.ini"));
}

TEST_F(ManagerTest, SuccessfulInitialisationReportsAndRegistersTheSkinFolder) {
  CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(true)"});
  // The key negotiation event comes before the init-finish event.
  EXPECT_EQ(sink_.Events(), (std::vector<std::string>{"API_GetPublicKey/Success", "GameSDKMgr_InitFinish/Success"}));
  EXPECT_EQ(kit::CurrentSkinSource().folder, skin_.Path() + "/") << "the separator is added";
  EXPECT_TRUE(session::CSessionMgr::Instance().sdkInit);
}

TEST_F(ManagerTest, MissingSkinPathReportsItsEvent) {
  const std::string missing = skin_.File("GameSdk.ui");
  PutField(config_->uiResourcePath, missing);
  CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(false)"});
  // The event carries the missing path after the slash.
  EXPECT_EQ(sink_.Events(), std::vector<std::string>{"SdkUiPathNotExist/" + missing});
  EXPECT_FALSE(session::CSessionMgr::Instance().sdkInit);
  EXPECT_EQ(ApiPaths(), std::vector<std::string>{"/sdk/init"}) << "the init call ran, the key negotiation did not";
}

TEST_F(ManagerTest, InitialisationTalksToTheAccountServer) {
  CreateQVRGameSDK(config_.get());
  auto& session = session::CSessionMgr::Instance();
  // Initialisation calls /sdk/init and then /account/negotiate, and the statistics address is the
  // server base URL plus /stats.
  EXPECT_EQ(ApiPaths(), (std::vector<std::string>{"/sdk/init", "/account/negotiate"}));
  EXPECT_EQ(session.StatsUrl(), Server().BaseUrl() + "/stats");
  EXPECT_EQ(stats::StaticWrapper::Instance().BaseUrl(), base::Utf8ToWide(Server().BaseUrl() + "/stats"));
  EXPECT_FALSE(session.Pubkey().empty());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(true)"});
  const auto fields = Server().Requests().front().formFields;
  ASSERT_GE(fields.size(), 6u);
  // The sixth form field of the init request is device_id, holding the 32-character machine
  // identifier.
  EXPECT_EQ(fields[5], (std::pair<std::string, std::string>{"device_id", stats::GetMid()}));
  EXPECT_EQ(fields[5].second.size(), 32u) << "the machine identifier names the device";
  const std::string log = Log();
  EXPECT_NE(log.find("SDKInit result: errno=0"), std::string::npos);
  EXPECT_NE(log.find("GetPublicKey result: errno=0"), std::string::npos);
}

// The test machine may have no network interface of its own; the statistics sink is on loopback.
class AlwaysConnected final : public platform::IConnectivity {
 public:
  bool IsConnected() const override { return true; }
};

TEST_F(ManagerTest, TheStatisticsSinkReceivesTheEventsOfAnInitialisation) {
  stats::StatsUtils::Stats::Instance().SetConnectivity(std::make_shared<AlwaysConnected>());
  CreateQVRGameSDK(config_.get());
  // Reports are sent asynchronously. WaitIdle bounds the wait at 20 s of real time before the hits
  // are read.
  ASSERT_TRUE(stats::StatsUtils::Stats::Instance().WaitIdle(std::chrono::seconds(20)));
  std::vector<std::string> actions;
  for (const auto& hit : Server().StatsHits()) {
    // Keeps only the first query parameter, the action, and sorts the list, since the two reports
    // may arrive in either order.
    actions.push_back(hit.query.substr(0, hit.query.find('&')));
  }
  std::sort(actions.begin(), actions.end());
  EXPECT_EQ(actions, (std::vector<std::string>{"action=API_GetPublicKey", "action=GameSDKMgr_InitFinish"}));
  // Stats is a singleton, so the real connectivity check is put back for the tests that follow.
  stats::StatsUtils::Stats::Instance().SetConnectivity(std::make_shared<platform::LinuxConnectivity>());
}

TEST_F(ManagerTest, FailingServerCallsDoNotStopInitialisation) {
  // With connections dropped, both API calls fail, yet initialisation still reports success; only
  // the statistics address stays empty.
  Server().InjectFault(accountserver::Fault::DropConnection);
  CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(true)"});
  EXPECT_EQ(session::CSessionMgr::Instance().StatsUrl(), "") << "no statistics address without an init answer";
}

// libcurl's global start fails, as when the HTTP library cannot be loaded.
class FailingCurlRuntime final : public net::ICurlRuntime {
 public:
  // A nonzero code from GlobalInit makes the network start fail.
  int GlobalInit() override { return 2; }
  void GlobalCleanup() override {}
};

TEST_F(ManagerTest, UnstartableHttpLibraryFailsInitialisation) {
  // Runs in a process of its own (CTest starts one per test), so no transport exists yet.
  FailingCurlRuntime failing;
  // The failing runtime replaces the real one only for this object's lifetime.
  net::ScopedCurlRuntime installed(failing);
  CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(false)"});
  EXPECT_FALSE(session::CSessionMgr::Instance().sdkInit);
  // No request reaches the server when the HTTP library cannot start.
  EXPECT_TRUE(ApiPaths().empty());
  const std::string log = Log();
  EXPECT_NE(log.find("[ERROR] m_pHttpClient initialization failed"), std::string::npos);
  EXPECT_NE(log.find("[ERROR] Network module initialization failed (libcurl load or curl_global_init error)"),
            std::string::npos);
}

TEST_F(ManagerTest, SessionSurvivesReleaseAndTheManagerComesBack) {
  CreateQVRGameSDK(config_.get());
  auto& session = session::CSessionMgr::Instance();
  session.EditUser([&](net::UserInfo& user) { user.user_id = "u-1"; });
  session.EditUser([&](net::UserInfo& user) { user.username = "玩家一号"; });
  session.loggedIn = true;
  // Release stops the image system, while the session singleton keeps the user and the logged-in
  // flag.
  ReleaseQVRGameSDK();
  EXPECT_FALSE(kit::IsImageSystemRunning());

  SdkUserInfo info{};
  GetUserInfo(&info);
  EXPECT_TRUE(kit::IsImageSystemRunning()) << "the next export creates the manager again";
  // The name comes back as UTF-16 from the fixed-width field, unchanged.
  EXPECT_EQ(base::FromFixedField(info.userName), u"玩家一号");
  EXPECT_TRUE(info.login);
  // login comes from the kept session. sdkInit is false because the recreated manager has not been
  // initialised.
  EXPECT_FALSE(info.sdkInit);
  EXPECT_EQ(sink_.Events().back(), "SDK_GetUserInfo/Success");
}

TEST_F(ManagerTest, TokenIsDeliveredWithoutHeaderName) {
  struct Case {
    std::string stored;  // the token value the session keeps
    std::string delivered;
  };
  // A stored token is delivered unchanged, prefixes included. One of 600 characters is cut to its
  // first 511.
  const Case cases[] = {
      {"abc", "abc"},
      {"Bearer abc", "Bearer abc"},
      {"short", "short"},
      {"authorization:abcdef", "authorization:abcdef"},
      {std::string(600, 't'), std::string(511, 't')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.substr(0, 30));
    // UpdateToken alone is enough: GetUserInfo returns the token without any initialisation.
    session::CSessionMgr::Instance().UpdateToken(c.stored);
    SdkUserInfo info{};
    GetUserInfo(&info);
    EXPECT_EQ(std::string(info.token), c.delivered);
  }
}

TEST_F(ManagerTest, UserPageAndPayPageRedirectToLoginWhenLoggedOut) {
  CreateQVRGameSDK(config_.get());
  // An order the library must not read: any access faults.
  void* guard = mmap(nullptr, 4096 * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guard, MAP_FAILED);

  EXPECT_EQ(OpenUserPage(nullptr, false), 0);
  // The guard order is two inaccessible pages, so the logged-out redirect must happen before any
  // read of the order; otherwise the test crashes.
  EXPECT_EQ(OpenPayPage(nullptr, static_cast<const SdkPayOrder*>(guard), false), 0);
  munmap(guard, 4096 * 2);

  // Both openers report the login page event instead of their own, since both redirected.
  const std::vector<std::string> expected = {"API_GetPublicKey/Success", "GameSDKMgr_InitFinish/Success",
                                             "SDK_OpenLoginPageSync/Success", "SDK_OpenLoginPageSync/Success"};
  EXPECT_EQ(sink_.Events(), expected);
  const std::string log = Log();
  EXPECT_NE(log.find("[WARN] OpenUserPage: user not logged in, redirecting to login page"), std::string::npos);
  EXPECT_NE(log.find("[WARN] OpenPayPage: user not logged in, redirecting to login page"), std::string::npos);
  // The last redirect leaves the session in login mode.
  EXPECT_EQ(session::CSessionMgr::Instance().mode, session::SessionMode::Login);
}

TEST_F(ManagerTest, OpenersReportTheirEventsAndSetTheirModes) {
  // Logged in without initialising, so each opener opens its own page instead of redirecting to
  // login.
  session::CSessionMgr::Instance().loggedIn = true;
  SdkPayOrder order{};
  PutField(order.cp_orderid, "order-7");
  PutField(order.product_id, "gold-100");
  struct Case {
    const char* name;
    std::function<int()> open;
    const char* event;
    session::SessionMode mode;
  };
  const Case cases[] = {
      {"login", [] { return OpenLoginPage(nullptr, false); }, "SDK_OpenLoginPageSync/Success",
       session::SessionMode::Login},
      {"downloader", [] { return OpenDownloaderLoginPage(nullptr, false); }, "SDK_OpenDownloaderLoginPageSync/Success",
       session::SessionMode::Downloader},
      {"user page", [] { return OpenUserPage(nullptr, false); }, "SDK_OpenUserPageSync/Success",
       session::SessionMode::UserPage},
      {"pay page", [&] { return OpenPayPage(nullptr, &order, false); }, "SDK_OpenPayPageSync/Success",
       session::SessionMode::PayPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Take empties the sink, so only this opener's events are searched.
    sink_.Take();
    EXPECT_EQ(c.open(), 0);
    // The downloader opener also starts the download, whose worker reports events of its own.
    const std::vector<std::string> events = sink_.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    EXPECT_EQ(session::CSessionMgr::Instance().mode, c.mode);
  }
  // The pay opener logs the order id and product id read from the order's fixed fields.
  EXPECT_NE(Log().find("OpenPayPage: orderId=order-7, productId=gold-100, async=false"), std::string::npos);
}

TEST_F(ManagerTest, LogoutClearsTheUserDeletesTheCacheAndNotifies) {
  CreateQVRGameSDK(config_.get());
  auto& session = session::CSessionMgr::Instance();
  struct Case {
    session::SessionMode mode;
    bool launcherCacheKept;
  };
  // Logout always deletes the game folder's Config.ini, and the launcher's copy survives only in
  // Downloader mode.
  const Case cases[] = {{session::SessionMode::UserPage, false},
                        {session::SessionMode::Login, false},
                        {session::SessionMode::Downloader, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    session.EditUser([&](net::UserInfo& user) { user.user_id = "u-2"; });
    session.UpdateToken("t");
    session.loggedIn = true;
    // Both caches are written again in each case, since the previous case deleted at least the
    // game folder's copy.
    WriteFile(gameFolder_ + "/Config.ini", "[USER_INFO]\ntoken=x\n");
    WriteFile(launcher_.File("Config.ini"), "[USER_INFO]\ntoken=y\n");
    session.mode = c.mode;

    // In every mode, logout must notify the listener, report its event, clear the user and token
    // and drop the logged-in flag.
    OpenLogoutPage();
    EXPECT_EQ(listener_.Calls().back(), "OnLogoutResult(true)");
    EXPECT_EQ(sink_.Events().back(), "SDK_OpenLogoutPage/Success");
    EXPECT_FALSE(platform::PathExists(gameFolder_ + "/Config.ini"));
    EXPECT_EQ(platform::PathExists(launcher_.File("Config.ini")), c.launcherCacheKept);
    EXPECT_TRUE(session.User().user_id.empty());
    EXPECT_TRUE(session.TokenLine().empty());
    EXPECT_FALSE(session.loggedIn);
  }
}

}  // namespace
}  // namespace orrin::sdk
