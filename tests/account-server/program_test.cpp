// The orrin-account-server program: it announces its CA file and address, serves, and exits 0 on
// SIGTERM.

#include "ServerTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace orrin::accountserver::test {
namespace {

// Runs the built server program as a child on a fresh data folder with port 0, reads the lines it
// prints, talks to it over TLS and stops it with a signal. ServerProcess owns the child and the
// read end of its stdout pipe. ReadLine must be called in output order, and StopWith reaps the
// child, so the destructor's SIGKILL is only a fallback. Every wait is bounded by kWatchdogMs.
constexpr int kWatchdogMs = 20000;

// The running program with its stdout on a pipe; killed if the test leaves it running.
class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& dataDir) {
    int pipeEnds[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program; dup2 gives the child a stdout copy
    // without that flag. If pipe2 fails, no child starts, and ReadLine polling fd -1 times out
    // empty.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    // In the child, _exit(127) ends it when execl fails, without running the test process's exit
    // handlers.
    if (m_pid == 0) {
      ::dup2(pipeEnds[1], STDOUT_FILENO);
      ::execl(ORRIN_ACCOUNT_SERVER_PROGRAM, ORRIN_ACCOUNT_SERVER_PROGRAM, "--data", dataDir.c_str(), "--port", "0",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    m_stdout = pipeEnds[0];
  }
  ~ServerProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) ::close(m_stdout);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The next line of the program's stdout; empty when none comes within the watchdog time.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    char byte = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd descriptor{m_stdout, POLLIN, 0};
      if (::poll(&descriptor, 1, 100) <= 0) continue;
      // Reading one byte at a time takes nothing past the newline from the pipe, so the next call
      // starts on the next line; end of file ends with an empty line.
      if (::read(m_stdout, &byte, 1) != 1) break;
      if (byte == '\n') return line;
      line += byte;
    }
    return {};
  }

  // Sends the signal and returns the exit status, or -1 when the program does not end in time.
  int StopWith(int signalNumber) {
    ::kill(m_pid, signalNumber);
    // Checks every 10 ms, so the total wait is bounded by kWatchdogMs. A death by signal is
    // reported as 128 plus its number, for example 137 for SIGKILL, and is never 0.
    for (int waited = 0; waited < kWatchdogMs; waited += 10) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // The child is reaped here, so the destructor must not signal or wait on this pid again.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10000);
    }
    return -1;
  }

 private:
  pid_t m_pid = -1;
  int m_stdout = -1;
};

TEST(ProgramTest, AnnouncesItselfServesAndExitsCleanlyOnSignal) {
  for (int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    TempDir dataDir;
    ServerProcess program(dataDir.Path());
    const std::string caLine = program.ReadLine();
    const std::string listenLine = program.ReadLine();
    EXPECT_EQ(caLine, "CA file: " + (dataDir.Path() / "ca-cert.pem").string());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(listenLine, match, std::regex(R"(Listening on https://127\.0\.0\.1:(\d+))")))
        << listenLine;
    // Port 0 lets the system choose, so the real port comes from the announced line.
    const int port = std::stoi(match[1]);

    const RawExchange exchange = ExchangeRaw(port, (dataDir.Path() / "ca-cert.pem").string(),
                                             "GET /stats HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(exchange.handshakeOk);
    EXPECT_EQ(exchange.response.rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_EQ(program.StopWith(signalNumber), 0);
  }
}

TEST(ProgramTest, CodesSentBySmsOrEmailAreWrittenToItsOutput) {
  TempDir dataDir;
  ServerProcess program(dataDir.Path());
  // The CA file line comes first and is skipped.
  static_cast<void>(program.ReadLine());
  std::smatch match;
  const std::string listenLine = program.ReadLine();
  ASSERT_TRUE(std::regex_match(listenLine, match, std::regex(R"(Listening on https://127\.0\.0\.1:(\d+))")));

  httplib::SSLClient client("127.0.0.1", std::stoi(match[1]));
  client.set_ca_cert_path((dataDir.Path() / "ca-cert.pem").c_str());
  client.enable_server_certificate_verification(true);
  FieldList fields = EnvelopeFields();
  fields.insert(fields.end(), {{"phone", "13900000000"}, {"captcha_key", ""}, {"captcha_code", ""}});
  const auto answer = PostForm(client, "/third/sendsmscode", fields);
  ASSERT_TRUE(answer);
  EXPECT_EQ(ParseJson(answer->body)["errno"].asInt(), 0) << answer->body;
  const std::string logLine = program.ReadLine();
  // A sent code appears on stdout as one line with the channel, address, purpose and six digits.
  EXPECT_TRUE(std::regex_match(logLine, std::regex(R"(outbox: sms to 13900000000 \(login\): code \d{6})"))) << logLine;
  EXPECT_EQ(program.StopWith(SIGTERM), 0);
}

}  // namespace
}  // namespace orrin::accountserver::test
