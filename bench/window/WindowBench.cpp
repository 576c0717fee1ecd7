// First windows on a real X server (run it under Xvfb), each program started fresh with HOME and
// the XDG folders in a temporary folder, its first frame observed from outside through the X
// server's damage reports (FirstFrameWatcher.h): nothing in the measured programs changes.
//
//   bench_window login BIN [OTHER_BIN...] [rounds=7]
//     The login page: a game host (bench_window_sdk_host, the library loaded with dlopen) from the
//     call of OpenLoginPage to the login window's first frame, against a bare GTK 3 program
//     (bench_window_gtk_label: a window of the same size with one label) from gtk_init to its
//     first frame. Interleaved rounds after one warm-up round; medians and their ratio; the host's
//     resident memory before the login page and with the window up. Each OTHER_BIN, the bin
//     folder of another build (its libOrrinGameSDK64.so and GameSdk.ui), adds that library as
//     one more side of the same rounds, named after the folder holding it.
//   bench_window launcher BIN SOURCE [rounds=5]
//     The launcher: OrrinDownLoad started in a game folder laid out by SOURCE/scripts/game-folder,
//     from the start of the process to its first window's frame (median of the rounds, each
//     stopped once drawn), while the download it starts at once runs beside; then one start that
//     downloads and unpacks a 1 GiB package from the account server: the process's peak resident
//     memory (VmHWM) over the whole installation; then the first window again in that installed
//     folder, where nothing is downloaded.
// BIN is the build's bin folder (the library, the launcher, GameSdk.ui, the account server's
// programs) with the benchmark's own programs beside this one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FirstFrameWatcher.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orrin::bench::Median;

constexpr int kMinimumSide = 240;  // smaller top-level windows (GDK's helpers, tooltips) are not measured

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::fflush(stdout);
  std::_Exit(1);
}

// A started program: its id and the read end of its standard output.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

// Starts `argv` in `folder` with HOME and the XDG folders under `home` (made here) and `extraEnv`.
Child Start(const std::vector<std::string>& argv, const std::string& folder, const std::string& home,
            const std::map<std::string, std::string>& extraEnv) {
  for (const char* sub : {"", "/.cache", "/.config", "/.local/share", "/runtime"}) fs::create_directories(home + sub);
  fs::permissions(home + "/runtime", fs::perms::owner_all);
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  env["HOME"] = home;
  env["XDG_CACHE_HOME"] = home + "/.cache";
  env["XDG_CONFIG_HOME"] = home + "/.config";
  env["XDG_DATA_HOME"] = home + "/.local/share";
  env["XDG_RUNTIME_DIR"] = home + "/runtime";
  env["MESA_SHADER_CACHE_DISABLE"] = "true";
  for (const auto& [key, value] : extraEnv) env[key] = value;
  std::vector<std::string> envText;
  for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& text : args) argp.push_back(text.data());
  argp.push_back(nullptr);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) Fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  Child child;
  if (posix_spawn(&child.pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
    Fail("cannot start " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  child.output = pipeEnds[0];
  return child;
}

// Reads the child's "key=value" lines until `key` has come or `timeout` passes.
std::map<std::string, std::string> ReadUntil(const Child& child, const std::string& key,
                                             std::chrono::milliseconds timeout) {
  std::map<std::string, std::string> values;
  std::string buffer;
  const auto deadline = Clock::now() + timeout;
  while (values.count(key) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd input{child.output, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[512];
    const ssize_t got = read(child.output, chunk, sizeof chunk);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
      const std::string line = buffer.substr(0, end);
      if (const auto equals = line.find('='); equals != std::string::npos) {
        values[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
  }
  return values;
}

void Stop(Child& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }
  if (child.output >= 0) close(child.output);
  child = Child{};
}

// A field of /proc/PID/status in KiB; -1 when the process is gone.
long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

Clock::time_point FromNanoseconds(const std::string& text) {
  return Clock::time_point(std::chrono::nanoseconds(std::stoll(text)));
}

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

void CopyInto(const fs::path& file, const fs::path& folder) {
  fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
}

// One measured start: the first frame after the program's own start time.
struct Sample {
  double ms = 0;
  long rssBeforeKiB = 0;
  long rssWithKiB = 0;
  int width = 0;
  int height = 0;
};

Sample MeasureChild(orrin::bench::FirstFrameWatcher& watcher, const std::vector<std::string>& argv,
                    const std::string& folder, const std::string& home,
                    const std::map<std::string, std::string>& extraEnv) {
  watcher.Arm();
  Child child = Start(argv, folder, home, extraEnv);
  const auto drawn = watcher.WaitForFrame(kMinimumSide, kMinimumSide, 30s);
  if (!drawn) {
    Stop(child);
    Fail(argv[0] + ": no window was drawn within 30 s");
  }
  const long rssWith = StatusKiB(child.pid, "VmRSS");
  auto values = ReadUntil(child, "start_ns", 10s);
  Stop(child);
  if (values.count("start_ns") == 0) Fail(argv[0] + ": no start time");
  const auto start = FromNanoseconds(values["start_ns"]);
  if (drawn->at < start) Fail(argv[0] + ": a window was drawn before the measured call");
  return Sample{Milliseconds(drawn->at - start), std::stol(values["rss_before_kib"]), rssWith, drawn->width,
                drawn->height};
}

// One kind of measured program in the login benchmark.
struct Side {
  std::string name;
  std::vector<std::string> argv;
  std::string folder;
  std::map<std::string, std::string> env;
  bool sdk = false;
  std::vector<double> ms, rssBefore, rssWith;
};

// A game folder of its own for a host of the library in `bin`, with the modules the library loads
// beside itself: the library writes its files beside the host.
Side SdkSide(const std::string& name, const fs::path& bin, const fs::path& game, const std::string& url,
             const std::string& caFile) {
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  fs::create_directories(game);
  CopyInto(here / "bench_window_sdk_host", game);
  // The library and every module built beside it (libOrrin*.so).
  for (const auto& entry : fs::directory_iterator(bin)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("libOrrin") && file.ends_with(".so")) {
      CopyInto(entry.path(), game);
    }
  }
  CopyInto(bin / "GameSdk.ui", game);
  Side side;
  side.name = name;
  side.argv = {(game / "bench_window_sdk_host").string(), (game / "libOrrinGameSDK64.so").string(),
               (game / "GameSdk.ui").string(), url};
  side.folder = game.string();
  side.env = {{"ORRIN_CA_FILE", caFile}};
  side.sdk = true;
  return side;
}

int Login(const fs::path& bin, const std::vector<fs::path>& otherBins, long rounds) {
  orrin::bench::FirstFrameWatcher watcher;
  if (!watcher.Ok()) Fail(watcher.Error());
  orrin::bench::ScratchDir scratch;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  std::vector<Side> sides;
  sides.push_back(SdkSide("login", bin, fs::path(scratch.Path()) / "game", server->BaseUrl(), server->CaFile()));
  for (const fs::path& other : otherBins) {
    // Named after the folder that holds the other build's bin folder.
    const std::string name = other.parent_path().filename().string();
    sides.push_back(SdkSide(name, other, fs::path(scratch.Path()) / ("game-" + std::to_string(sides.size())),
                            server->BaseUrl(), server->CaFile()));
  }
  int process = 0;
  auto home = [&] { return scratch.Path() + "/home-" + std::to_string(++process); };
  auto measure = [&](const Side& side) { return MeasureChild(watcher, side.argv, side.folder, home(), side.env); };

  // Warm-up round: fills the page cache and gives the login window's size for the bare program.
  const Sample first = measure(sides[0]);
  for (size_t i = 1; i < sides.size(); ++i) (void)measure(sides[i]);
  Side gtk;
  gtk.name = "gtk-label";
  gtk.argv = {(fs::canonical("/proc/self/exe").parent_path() / "bench_window_gtk_label").string(),
              std::to_string(first.width), std::to_string(first.height)};
  gtk.folder = scratch.Path();
  (void)measure(gtk);
  sides.push_back(std::move(gtk));

  for (long round = 0; round < rounds; ++round) {
    // Each round starts with another side, so no side always follows the same one.
    for (size_t turn = 0; turn < sides.size(); ++turn) {
      Side& side = sides[(turn + static_cast<size_t>(round)) % sides.size()];
      const Sample sample = measure(side);
      side.ms.push_back(sample.ms);
      side.rssBefore.push_back(MiB(sample.rssBeforeKiB));
      side.rssWith.push_back(MiB(sample.rssWithKiB));
      std::printf("  round %ld %-9s %6.1f ms  (%dx%d window)\n", round + 1, side.name.c_str(), sample.ms, sample.width,
                  sample.height);
    }
  }
  const Side& bare = sides.back();
  const double gtkMs = Median(bare.ms);
  // On a shared machine other programs' load stretches some rounds: the lower quartile and the
  // minimum show the programs' own cost beside the median.
  auto spread = [](const std::vector<double>& ms) {
    char text[96];
    std::snprintf(text, sizeof text, "quartiles %.1f-%.1f ms, minimum %.1f ms", orrin::bench::Quantile(ms, 0.25),
                  orrin::bench::Quantile(ms, 0.75), orrin::bench::Quantile(ms, 0));
    return std::string(text);
  };
  std::printf(
      "bare GTK 3 window with a label (%dx%d): gtk_init to first frame, median of %ld fresh processes: "
      "%.1f ms (%s); resident memory with its window %.1f MiB\n",
      first.width, first.height, rounds, gtkMs, spread(bare.ms).c_str(), Median(bare.rssWith));
  for (const Side& side : sides) {
    if (!side.sdk) continue;
    const double ms = Median(side.ms);
    std::printf(
        "%s window: OpenLoginPage to first frame, median: %.1f ms (%s); / bare GTK window = %.2fx "
        "(goal <= 1.3x); lower quartiles %.2fx, minima %.2fx\n",
        side.name.c_str(), ms, spread(side.ms).c_str(), gtkMs > 0 ? ms / gtkMs : 0.0,
        orrin::bench::Quantile(side.ms, 0.25) / orrin::bench::Quantile(bare.ms, 0.25),
        orrin::bench::Quantile(side.ms, 0) / orrin::bench::Quantile(bare.ms, 0));
    std::printf("%s host resident memory: %.1f MiB before the login page, %.1f MiB with the window (+%.1f MiB)\n",
                side.name.c_str(), Median(side.rssBefore), Median(side.rssWith),
                Median(side.rssWith) - Median(side.rssBefore));
  }
  server->Stop();
  return 0;
}

// The value of `key` in "DownLoad.ini"'s text, or "".
bool InstallComplete(const fs::path& game) {
  std::ifstream in(game / "DownLoad.ini");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Complete=1", 0) == 0) return true;
  }
  return false;
}

int Launcher(const fs::path& bin, const fs::path& source, long rounds) {
  orrin::bench::FirstFrameWatcher watcher;
  if (!watcher.Ok()) Fail(watcher.Error());
  orrin::bench::ScratchDir scratch;
  auto server = orrin::bench::StartServer(scratch.Path() + "/server");
  const std::string package = server->BaseUrl() + "/download/game_package.zip?padding=1073741824";
  // The server makes the package on its first request; that is not the launcher's time.
  const std::string prime = "curl -sS --fail --cacert '" + server->CaFile() + "' -o /dev/null -r 0-0 '" + package + "'";
  if (std::system(prime.c_str()) != 0) Fail("the package could not be fetched");
  const std::map<std::string, std::string> env{{"ORRIN_CA_FILE", server->CaFile()}};
  int folders = 0;
  auto layOut = [&] {
    const std::string game = scratch.Path() + "/game-" + std::to_string(++folders);
    const std::string command = "'" + (source / "scripts/game-folder").string() + "' --build '" +
                                bin.parent_path().string() + "' --set 'UrlRoot=" + server->BaseUrl() +
                                "' --set 'PackageUrl=" + package + "' '" + game + "' >/dev/null";
    if (std::system(command.c_str()) != 0) Fail("scripts/game-folder failed");
    return game;
  };
  int process = 0;
  auto home = [&] { return scratch.Path() + "/home-" + std::to_string(++process); };

  auto startLauncher = [&](const std::string& game, Clock::time_point& start) {
    watcher.Arm();
    start = Clock::now();
    return Start({game + "/OrrinDownLoad"}, game, home(), env);
  };
  // Starts the launcher in `game` `rounds` times after a warm-up start, each ended once its first
  // window is drawn; the median time from the start of the process to that frame.
  auto firstWindows = [&](const char* what, const std::function<std::string()>& folder) {
    std::vector<double> firstWindow;
    for (long round = 0; round <= rounds; ++round) {
      const std::string game = folder();
      Clock::time_point start;
      Child child = startLauncher(game, start);
      const auto drawn = watcher.WaitForFrame(kMinimumSide, kMinimumSide, 30s);
      Stop(child);
      if (!drawn) Fail("the launcher drew no window within 30 s");
      const double ms = Milliseconds(drawn->at - start);
      if (round > 0) firstWindow.push_back(ms);  // round 0 warms the page cache
      std::printf("  %s, round %ld: first window %.1f ms (%dx%d)%s\n", what, round, ms, drawn->width, drawn->height,
                  round == 0 ? " (warm-up, not counted)" : "");
    }
    return Median(firstWindow);
  };
  const double downloading = firstWindows("download starting", layOut);

  const std::string game = layOut();
  Clock::time_point start;
  Child child = startLauncher(game, start);
  long peak = 0;
  const auto deadline = Clock::now() + 15min;
  bool complete = false;
  while (Clock::now() < deadline) {
    const long hwm = StatusKiB(child.pid, "VmHWM");
    if (hwm < 0) break;
    peak = std::max(peak, hwm);
    if (InstallComplete(game)) {
      complete = true;
      break;
    }
    usleep(100000);
  }
  peak = std::max(peak, StatusKiB(child.pid, "VmHWM"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Stop(child);
  if (!complete) Fail("the installation did not complete");
  std::printf(
      "launcher: 1 GiB package downloaded and unpacked in %.1f s; peak resident memory (VmHWM) %.1f MiB "
      "(earlier: 56.7 MiB)\n",
      seconds, MiB(peak));
  const double installed = firstWindows("installed", [&] { return game; });
  std::printf(
      "launcher: start of OrrinDownLoad to its first window drawn, median of %ld (earlier: 203 ms): %.1f ms "
      "while its download of the package starts, %.1f ms in the installed folder (nothing to download)\n",
      rounds, downloading, installed);
  server->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: bench_window login BIN [OTHER_BIN...] [rounds=N] | launcher BIN SOURCE [rounds=N]";
  if (argc < 3) Fail(usage);
  const std::string mode = argv[1];
  const fs::path bin = fs::absolute(argv[2]);
  signal(SIGPIPE, SIG_IGN);
  if (mode == "login") {
    // Further bin folders: other builds' libraries, measured in the same rounds.
    std::vector<fs::path> others;
    for (int i = 3; i < argc; ++i) {
      if (std::string(argv[i]).find('=') == std::string::npos) others.push_back(fs::absolute(argv[i]));
    }
    return Login(bin, others, orrin::bench::Argument(argc, argv, "rounds", 7));
  }
  if (mode == "launcher" && argc >= 4) {
    return Launcher(bin, fs::absolute(argv[3]), orrin::bench::Argument(argc, argv, "rounds", 5));
  }
  Fail(usage);
}
