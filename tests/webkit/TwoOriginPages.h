#pragma once
// Pages of two origins for the tests of window.external: two plain HTTP servers on 127.0.0.1 with
// the same pages, http://127.0.0.1:<first port> and http://127.0.0.1:<second port>.
//
// Pages:
// - /page?frame=<address>: an empty page that embeds a frame of <address> when one is given;
// - /probe: a page whose script tries every way a page or a frame could reach the SDK's bridge
//   (the script message handler, window.external, the parent's window.external, the bridge's DOM
//   event on its own and on the top document) with a forged LoginFinish, sets traps for anything
//   handed through the page's own objects, and reports what it found to /report.
//
// Threading: Start and Stop on the owning thread; the recorded reports may be read from any thread.

#include <httplib.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orrin::ui::e2e {

// One report of /probe, from the query of its /report request.
struct ProbeReport {
  std::string where;     // "top" or "frame"
  std::string origin;    // location.origin of the probing document
  std::string handler;   // "true" when the page's world could see the bridge's message handler
  std::string leaked;    // what the traps caught, '|' between
  std::string names;     // globals of the page whose names hint at the bridge, '|' between
  std::string attempts;  // "name:ran" or "name:<error name>" for each attempt, ',' between
};

class TwoOriginPages {
 public:
  TwoOriginPages() = default;
  ~TwoOriginPages();
  TwoOriginPages(const TwoOriginPages&) = delete;
  TwoOriginPages& operator=(const TwoOriginPages&) = delete;

  [[nodiscard]] bool Start();
  // "http://127.0.0.1:<port>" of the first (0) or the second (1) server.
  [[nodiscard]] std::string Origin(size_t which) const;
  [[nodiscard]] std::vector<ProbeReport> Reports() const;

 private:
  struct Site {
    httplib::Server server;
    std::thread listener;
    int port = 0;
  };
  [[nodiscard]] bool StartSite(Site& site);

  std::array<Site, 2> sites_;
  mutable std::mutex mutex_;
  std::vector<ProbeReport> reports_;  // guarded by mutex_
};

}  // namespace orrin::ui::e2e
