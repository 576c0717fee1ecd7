/*
 * Builds, starts and stops the HTTPS account server. Impl keeps what outlives a run: the recorder,
 * fault injector, statistics gate, connection counter and outbox. Each Start builds a fresh
 * ServerRun: Prepare makes the private data folder and database file, loads or creates
 * certificates and the negotiation key, opens the store, binds the port and installs the routes,
 * then Start launches the listener thread and waits for it. Stop raises the run's stop flag, stops
 * the server, joins the listener and drops the run. Records, counts and pending injections live in
 * Impl, so they carry over across Stop and Start.
 */
#include "AccountServer.h"

#include "FaultInjector.h"
#include "NegotiationKey.h"
#include "PemFiles.h"
#include "RequestDispatcher.h"
#include "RequestRecorder.h"
#include "Router.h"
#include "ServerCertificates.h"
#include "ServerContext.h"
#include "SinkGate.h"
#include "TlsHttpServer.h"
#include "endpoints/Endpoints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

namespace orrin::accountserver {
namespace {

// The SQLite file in the data folder; PrepareDatabaseFile creates it at this path before the store
// opens the same path.
constexpr const char* kDatabaseFile = "accounts.sqlite";
// How long Start waits for the listener loop to report running before it gives up and stops the
// run.
constexpr std::chrono::seconds kListenerStartLimit{10};

// Made absolute once, at construction, so a later change of working directory does not move the
// folder; e.g. "data/../keys" becomes "<cwd>/keys".
std::filesystem::path AbsoluteDataDir(const std::string& dataDir) {
  std::error_code ignored;
  return std::filesystem::absolute(dataDir, ignored).lexically_normal();
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

// The folder holds private keys, the accounts' real names and ID numbers and live tokens: only
// its owner may look inside, whoever created it and with whatever mode.
bool CreateDataDir(const std::filesystem::path& dataDir, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(dataDir, failure);
  // The is_directory check also rejects a path that already exists as something other than a
  // folder.
  if (failure || !std::filesystem::is_directory(dataDir)) {
    error = "cannot create the data folder " + dataDir.string();
    return false;
  }
  // The mode is set even when the folder already existed, so a folder left with a wider mode is
  // narrowed on every start.
  if (::chmod(dataDir.c_str(), 0700) != 0) {
    error = "cannot make the data folder " + dataDir.string() + " private (mode 0700)";
    return false;
  }
  return true;
}

// Every file of the folder readable and writable by its owner only: files an earlier run or
// another program left with wider modes are narrowed.
void NarrowFileModes(const std::filesystem::path& dataDir) {
  std::error_code failure;
  // If the folder cannot be listed, failure is set and the loop does nothing.
  for (const auto& entry : std::filesystem::directory_iterator(dataDir, failure)) {
    struct stat info {};
    // lstat judges a symbolic link itself, not its target, so S_ISREG skips links as well as
    // folders; only files with a group or other bit set change, e.g. 0644 becomes 0600 and 0600 is
    // left alone.
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0) {
      ::chmod(entry.path().c_str(), 0600);
    }
  }
}

// SQLite creates its -wal, -shm and -journal files with the mode of the database file, so a
// database file made 0600 before SQLite first opens it keeps all of them private without
// touching the process's umask (which the tests' in-process servers share with everything else).
bool PrepareDatabaseFile(const std::filesystem::path& file, std::string& error) {
  // O_CREAT without O_TRUNC leaves an existing database intact, and O_NOFOLLOW refuses a symbolic
  // link in its place; 0600 applies only to a newly created file, and an existing one is narrowed
  // later by NarrowFileModes.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot create the database file " + file.string();
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

// One run of the server, from Start to Stop. Everything here lives exactly as long as the
// listener thread and the pool threads that use it.
struct ServerRun {
  // Declared first, so it is destroyed after the router, dispatcher and server that Prepare builds
  // from it.
  ServerContext context;
  Router router;
  std::unique_ptr<RequestDispatcher> dispatcher;
  std::unique_ptr<TlsHttpServer> server;
  // Must be joined before the run is destroyed, because destroying a joinable std::thread ends the
  // program; Stop joins before it resets.
  std::thread listener;
};

class AccountServer::Impl {
 public:
  // Members initialise in declaration order, so m_config is already filled when m_dataDir reads
  // it.
  explicit Impl(ServerConfig config)
      : m_config(std::move(config)),
        m_dataDir(AbsoluteDataDir(m_config.dataDir)),
        m_recorder(m_config.recordedRequests, kStatsPath) {}

  bool Start();
  void Stop();

  ServerConfig m_config;
  std::filesystem::path m_dataDir;
  RequestRecorder m_recorder;
  // Injections not yet used stay pending across Stop and Start.
  FaultInjector m_faults;
  SinkGate m_statsGate;
  // Passed to each run's server by reference; it lives in Impl, so ConnectionCount counts from
  // construction, not from the latest Start.
  std::atomic<uint64_t> m_connections{0};
  MessageOutbox m_outbox;
  // Owner thread only.
  int m_port = 0;
  std::string m_baseUrl;
  // Null while stopped; Start and Stop test it, so a repeated call does nothing.
  std::unique_ptr<ServerRun> m_run;

 private:
  // On false, error holds the message and run may be partly built; Start discards it.
  [[nodiscard]] bool Prepare(ServerRun& run, std::string& error);
};

bool AccountServer::Impl::Prepare(ServerRun& run, std::string& error) {
  if (m_config.dataDir.empty()) {
    error = "no data folder given";
    return false;
  }
  if (!CreateDataDir(m_dataDir, error)) return false;
  // Created before the store opens it, so SQLite's side files take the private mode.
  if (!PrepareDatabaseFile(m_dataDir / kDatabaseFile, error)) return false;
  const auto certificates = ServerCertificates::Ensure(m_dataDir, error);
  if (!certificates) return false;
  run.context.negotiationKey = NegotiationKey::Ensure(m_dataDir, error);
  if (!run.context.negotiationKey) return false;
  // The public half is kept as PEM text in the context, ready for endpoints to send.
  run.context.negotiationPublicKeyPem = PublicKeyPem(run.context.negotiationKey.get());
  run.context.settings = m_config.settings;
  run.context.dataDir = m_dataDir.string();
  // A null configured clock means the system clock.
  run.context.clock = m_config.clock ? m_config.clock : std::make_shared<SystemServerClock>();
  run.context.outbox = &m_outbox;
  run.context.statsGate = &m_statsGate;
  if (!run.context.store.Open(m_dataDir / kDatabaseFile, error)) return false;
  // Runs after the store, certificates and key are in place, so files those steps wrote with wider
  // modes are narrowed too.
  NarrowFileModes(m_dataDir);
  SslCtxPtr tls = TlsHttpServer::CreateContext(certificates->certificateFile, certificates->keyFile, error);
  if (!tls) return false;

  run.server = std::make_unique<TlsHttpServer>(std::move(tls), run.context.stop, m_connections, m_config.limits);
  // With port 0, bind_to_any_port returns the chosen port or -1; otherwise bind_to_port's bool
  // becomes the configured port or -1, so port 8443 gives 8443 and port 0 gives an ephemeral one
  // such as 54321.
  const int port = m_config.port == 0 ? run.server->bind_to_any_port(m_config.host)
                   : run.server->bind_to_port(m_config.host, m_config.port) ? m_config.port
                                                                            : -1;
  if (port <= 0) {
    error = "cannot listen on " + m_config.host + ":" + std::to_string(m_config.port);
    return false;
  }
  m_port = port;
  m_baseUrl = "https://" + HostForUrl(m_config.host) + ":" + std::to_string(port);
  // Copied into the context before the endpoints are registered with it.
  run.context.baseUrl = m_baseUrl;

  RegisterAllEndpoints(run.router, run.context);
  if (m_config.testEndpoints) RegisterTestEndpoints(run.router, run.context);
  run.dispatcher = std::make_unique<RequestDispatcher>(run.router, m_recorder, m_faults, run.context.stop,
                                                       m_config.limits.maxBodyBytes);
  // The dispatcher is attached before the listener thread starts, so the first request already
  // goes through it.
  run.dispatcher->Install(*run.server);
  return true;
}

bool AccountServer::Impl::Start() {
  // A server that already runs is reported as started.
  if (m_run) return true;
  auto run = std::make_unique<ServerRun>();
  std::string error;
  // A failed run goes out of scope here and never reaches m_run.
  if (!Prepare(*run, error)) {
    std::cerr << "orrin-account-server: " << error << std::endl;
    return false;
  }
  TlsHttpServer* server = run->server.get();
  // The raw pointer stays valid: moving the unique_ptr into m_run keeps the same server, and Stop
  // joins this thread before the run is freed.
  run->listener = std::thread([server] { server->listen_after_bind(); });
  // cpp-httplib's stop() does nothing until the listener loop runs, so Start returns only once it
  // does; the socket already listens, so no client is turned away meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + kListenerStartLimit;
  while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stored before the check, so Stop can find the run, stop the server and join the listener even
  // when the loop never started.
  m_run = std::move(run);
  if (!server->is_running()) {
    std::cerr << "orrin-account-server: the listener did not start" << std::endl;
    Stop();
    return false;
  }
  return true;
}

void AccountServer::Impl::Stop() {
  if (!m_run) return;
  // The stop flag goes up first, so requests waiting on it, such as those held by the statistics
  // gate, return while the server shuts down.
  m_run->context.stop.Raise();
  m_run->server->stop();
  if (m_run->listener.joinable()) m_run->listener.join();
  m_run.reset();
}

AccountServer::AccountServer(ServerConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {}

// Joins the listener before Impl and the state it shares with the threads are destroyed.
AccountServer::~AccountServer() { Stop(); }

bool AccountServer::Start() { return m_impl->Start(); }

void AccountServer::Stop() { m_impl->Stop(); }

int AccountServer::Port() const { return m_impl->m_port; }

std::string AccountServer::BaseUrl() const { return m_impl->m_baseUrl; }

std::string AccountServer::CaFile() const { return ServerCertificates::PathsIn(m_impl->m_dataDir).caFile.string(); }

std::vector<RecordedRequest> AccountServer::Requests() const { return m_impl->m_recorder.All(); }

// Filters the recorded requests by the statistics path; StatsHitCount counts the same GETs even
// when they were not recorded.
std::vector<RecordedRequest> AccountServer::StatsHits() const { return m_impl->m_recorder.Gets(kStatsPath); }

void AccountServer::ClearRecords() { m_impl->m_recorder.Clear(); }

uint64_t AccountServer::RequestCount() const { return m_impl->m_recorder.Received(); }

uint64_t AccountServer::StatsHitCount() const { return m_impl->m_recorder.CountedGets(); }

uint64_t AccountServer::ConnectionCount() const { return m_impl->m_connections.load(); }

std::chrono::nanoseconds AccountServer::HandlingTime() const { return m_impl->m_recorder.HandlingTime(); }

void AccountServer::HoldStatsSink() { m_impl->m_statsGate.Hold(); }

void AccountServer::OpenStatsSink() { m_impl->m_statsGate.Open(); }

void AccountServer::InjectErrno(int errnoValue) { m_impl->m_faults.InjectErrno(errnoValue); }

void AccountServer::InjectBodyFor(const std::string& path, std::string body) {
  m_impl->m_faults.InjectBodyFor(path, std::move(body));
}

void AccountServer::InjectBody(std::string body, std::vector<std::pair<std::string, std::string>> headers) {
  m_impl->m_faults.InjectBody(std::move(body), std::move(headers));
}

void AccountServer::InjectFault(Fault fault, std::chrono::milliseconds delay, int times) {
  m_impl->m_faults.InjectFault(fault, delay, times);
}

void AccountServer::InjectRedirectFor(const std::string& path, int status, std::string location, int times) {
  // Status and location travel together as one ScriptedRedirect.
  m_impl->m_faults.InjectRedirectFor(path, ScriptedRedirect{status, std::move(location)}, times);
}

std::vector<OutboxMessage> AccountServer::Outbox() const { return m_impl->m_outbox.All(); }

}  // namespace orrin::accountserver
