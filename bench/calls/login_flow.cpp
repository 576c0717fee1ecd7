// The login flow as a game sees it, through the exports, against the server's share of it.
//
//   bench_login_flow [rounds=5] [log=0]
//
// The library is initialised against the in-process account server with the real skin, and the
// windows are played through the kit's test driver on the headless backend. Timed from the call
// of OpenLoginPage to the listener's OnLoginResult(true):
//   visitor   the visitor button, then the real-name check a new visitor must pass;
//   password  account name and password of an account that passed the real-name check.
// The server's share is the time it spent handling the flow's requests (from the parsed request
// to the answer, without network and TLS); the password flow's share holds the password hash.
// Also timed: CreateQVRGameSDK to OnInitResult(true). Rounds alternate the two flows.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OrrinGameSDK.h"
#include "base/Text.h"
#include "kit/MessageApi.h"
#include "kit/WindowMessages.h"
#include "kit/testing/TestDriver.h"
#include "net/RsaCrypto.h"
#include "platform/ProgramFolders.h"
#include "platform/VirtualClock.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/InitConfig.h"
#include "support/RecordingListener.h"

namespace {

using namespace std::chrono_literals;
using orrin::bench::Median;

constexpr wchar_t kBackgroundWindow[] = L"Brumvel";

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "bench: %s failed\n", what);
    std::exit(1);
  }
}

struct Timing {
  double flowMs = 0;
  double serverMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long rounds = orrin::bench::Argument(argc, argv, "rounds", 5);
  orrin::bench::ScratchDir scratch;
  const std::string game = scratch.Path() + "/game";
  const std::string cache = scratch.Path() + "/cache";
  std::system(("mkdir -p '" + game + "' '" + cache + "'").c_str());
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  setenv("XDG_CONFIG_HOME", cache.c_str(), 1);
  setenv("XDG_DATA_HOME", cache.c_str(), 1);
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  setenv("ORRIN_CA_FILE", server->CaFile().c_str(), 1);
  const orrin::platform::ScopedHostFolder hostFolder(game + "/");
  orrin::platform::VirtualClock clock;
  const orrin::platform::ScopedClock installedClock(clock);
  orrin::kit::TestDriver driver(&clock, 20s);
  orrin::test::RecordingListener listener;

  const auto config =
      std::make_unique<SdkInitConfig>(orrin::test::MakeInitConfig(listener, {.gameId = "bench-game",
                                                                             .packageName = "bench.package",
                                                                             .urlRoot = server->BaseUrl(),
                                                                             .uiResourcePath = ORRIN_SKIN_FOLDER}));
  if (orrin::bench::Argument(argc, argv, "log", 0) != 0) SetSDKLogEnable(true);  // beside the program
  const auto initStart = std::chrono::steady_clock::now();
  const auto initServerBefore = server->HandlingTime();
  CreateQVRGameSDK(config.get());
  Require(listener.WaitForCall("OnInitResult(true)"), "initialisation");
  const double initMs = orrin::bench::SecondsSince(initStart) * 1e3;
  const double initServerMs =
      std::chrono::duration<double, std::milli>(server->HandlingTime() - initServerBefore).count();

  auto& session = orrin::session::CSessionMgr::Instance();
  const std::string account = "benchflow" + std::to_string(::getpid() % 100000);
  int32_t errnoValue = 1;
  Require(orrin::session::SessionApi::Instance().NormalRegister(
              errnoValue, account, orrin::net::EncryptPassword(session.Pubkey(), "secret123")) &&
              errnoValue == 0,
          "registration");
  session.ResetUserData();

  auto passRealName = [&] {
    HWND check = driver.WaitForWindow(L"RealAuthentication");
    Require(check != nullptr, "the real-name window");
    Require(driver.Type(check, L"NameEdit", L"张三") && driver.Type(check, L"IDCardEdit", L"110105199003071239") &&
                driver.Click(check, L"Confirm_btn"),
            "the real-name check");
  };
  auto flowEnded = [&] {
    for (HWND window : driver.FindWindows(kBackgroundWindow)) (void)driver.WaitForWindowGone(window);
  };
  // One flow: from OpenLoginPage to OnLoginResult(true).
  auto runFlow = [&](bool visitor, bool firstPassword) {
    listener.Clear();
    session.UpdateToken("");
    Timing timing;
    const auto serverBefore = server->HandlingTime();
    const auto start = std::chrono::steady_clock::now();
    Require(OpenLoginPage(nullptr, true) == 0, "OpenLoginPage");
    HWND login = driver.WaitForWindow(L"login_normal");
    Require(login != nullptr, "the login window");
    Require(static_cast<bool>(driver.Click(login, L"LoginPolicy")), "the policy box");
    if (visitor) {
      Require(static_cast<bool>(driver.Click(login, L"Register")), "the visitor button");
      passRealName();
    } else {
      Require(driver.Type(login, L"accEdit", orrin::base::Utf8ToWide(account)) &&
                  driver.Type(login, L"pswEdit", L"secret123") && driver.Click(login, L"ConfirmLogin"),
              "the password form");
      if (firstPassword) passRealName();
    }
    Require(listener.WaitForCall("OnLoginResult(true)"), "the login");
    timing.flowMs = orrin::bench::SecondsSince(start) * 1e3;
    timing.serverMs = std::chrono::duration<double, std::milli>(server->HandlingTime() - serverBefore).count();
    flowEnded();
    return timing;
  };

  (void)runFlow(false, true);  // the account passes its real-name check once
  (void)runFlow(true, false);  // warm-up
  std::vector<double> visitorFlow, visitorServer, passwordFlow, passwordServer;
  for (long round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool visitor = (side == 0) == (round % 2 == 0);
      const Timing timing = runFlow(visitor, false);
      (visitor ? visitorFlow : passwordFlow).push_back(timing.flowMs);
      (visitor ? visitorServer : passwordServer).push_back(timing.serverMs);
    }
  }
  std::printf(
      "Login flow through the exports, OpenLoginPage to OnLoginResult(true), %ld interleaved rounds "
      "(in-process server, headless windows driven by the kit's test driver)\n",
      rounds);
  std::printf("  CreateQVRGameSDK to OnInitResult: %.1f ms, of which the server handled %.1f ms\n", initMs,
              initServerMs);
  auto print = [](const char* name, const std::vector<double>& flow, const std::vector<double>& serverSide) {
    const double f = Median(flow);
    const double s = Median(serverSide);
    std::printf("  %-9s median %.1f ms; server-side %.1f ms; flow/server %.2fx; the SDK, windows and network %.1f ms\n",
                name, f, s, s > 0 ? f / s : 0.0, f - s);
  };
  print("visitor", visitorFlow, visitorServer);
  print("password", passwordFlow, passwordServer);
  ReleaseQVRGameSDK();
  session.ResetUserData();
  server->Stop();
  std::fflush(stdout);
  std::_Exit(0);  // the library's threads (heartbeat) belong to a game that ends here
}
