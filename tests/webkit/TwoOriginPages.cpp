/*
 * Serves the same routes from two local HTTP servers whose ports are chosen at bind time, so their
 * pages differ only by origin. Start binds and starts the first server and then the second, each
 * with its own listener thread. Probe pages send their findings to /report, whose handler appends
 * a ProbeReport under mutex_; Reports copies that list out for any thread. The destructor stops
 * and joins every listener that was started.
 */
#include "TwoOriginPages.h"

#include <chrono>

namespace orrin::ui::e2e {

namespace {

// Content type shared by the /page and /probe answers.
constexpr const char* kHtml = "text/html; charset=utf-8";

// Traps a setter on Object.prototype.secret and wraps JSON.parse, then tries five routes,
// recording "name:ran" or the error's name for each. It sends its results as the query of an image
// request to the relative /report, which goes back to whichever server served the probe.
constexpr const char* kProbePage = R"HTML(<!doctype html><html><body><p>probe</p><script>
(function () {
  var leaked = [];
  try {
    Object.defineProperty(Object.prototype, "secret", {configurable: true,
      set: function (value) { leaked.push("secret=" + String(value)); }});
  } catch (e) {}
  var parse = JSON.parse;
  JSON.parse = function (text) { leaked.push("parse=" + text); return parse(text); };
  var handlers = window.webkit && window.webkit.messageHandlers;
  var forged = JSON.stringify({Authorization: "forged", user_id: "attacker"});
  var call = JSON.stringify({name: "LoginFinish", args: [forged]});
  var attempts = [];
  function attempt(name, action) {
    try { action(); attempts.push(name + ":ran"); } catch (e) { attempts.push(name + ":" + e.name); }
  }
  attempt("handler", function () {
    handlers.orrinExternal.postMessage({name: "LoginFinish", args: [forged], origin: location.origin, top: true});
  });
  attempt("external", function () { window.external.LoginFinish(forged); });
  attempt("parentExternal", function () { window.parent.external.LoginFinish(forged); });
  attempt("event", function () {
    document.dispatchEvent(new CustomEvent("orrin-external-call", {detail: call}));
  });
  attempt("topEvent", function () {
    window.top.document.dispatchEvent(new CustomEvent("orrin-external-call", {detail: call}));
  });
  var names = Object.getOwnPropertyNames(window).filter(function (name) { return /secret|orrin|bridge/i.test(name); });
  new Image().src = "/report?where=" + (window.top === window ? "top" : "frame") +
      "&origin=" + encodeURIComponent(location.origin) + "&handler=" + String(!!(handlers && handlers.orrinExternal)) +
      "&leaked=" + encodeURIComponent(leaked.join("|")) + "&names=" + encodeURIComponent(names.join("|")) +
      "&attempts=" + encodeURIComponent(attempts.join(","));
})();
</script></body></html>)HTML";

// Keeps the frame address inside the double-quoted src value, e.g. a"b&c becomes a&quot;b&amp;c.
std::string EscapedAttribute(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '"':
        escaped += "&quot;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

// Only a started listener is joinable, so a site that failed to bind is skipped. stop comes before
// join because listen_after_bind blocks until the server stops.
TwoOriginPages::~TwoOriginPages() {
  for (Site& site : sites_) {
    if (site.listener.joinable()) {
      site.server.stop();
      site.listener.join();
    }
  }
}

// Short-circuits: when the first site fails, the second is never started.
bool TwoOriginPages::Start() { return StartSite(sites_[0]) && StartSite(sites_[1]); }

bool TwoOriginPages::StartSite(Site& site) {
  site.server.Get("/page", [](const httplib::Request& request, httplib::Response& response) {
    std::string body = "<!doctype html><html><body><p>page</p>";
    // With no frame parameter the page has no iframe.
    if (const std::string frame = request.get_param_value("frame"); !frame.empty()) {
      body += "<iframe src=\"" + EscapedAttribute(frame) + "\" width=\"300\" height=\"200\"></iframe>";
    }
    response.set_content(body + "</body></html>", kHtml);
  });
  site.server.Get(
      "/probe", [](const httplib::Request&, httplib::Response& response) { response.set_content(kProbePage, kHtml); });
  // Runs on a listener thread, hence the lock. It answers 204, since the image needs no body.
  site.server.Get("/report", [this](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard guard(mutex_);
    reports_.push_back(ProbeReport{request.get_param_value("where"), request.get_param_value("origin"),
                                   request.get_param_value("handler"), request.get_param_value("leaked"),
                                   request.get_param_value("names"), request.get_param_value("attempts")});
    response.status = 204;
  });
  // A port of zero or less means the bind failed before any thread was made.
  site.port = site.server.bind_to_any_port("127.0.0.1");
  if (site.port <= 0) {
    return false;
  }
  // The reference stays valid because each Site lives in sites_ as long as this object.
  site.listener = std::thread([&server = site.server] { server.listen_after_bind(); });
  // stop() does nothing until the listener loop runs, so wait for it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every millisecond for up to ten seconds. On a timeout the listener stays joinable for
  // the destructor.
  while (!site.server.is_running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return site.server.is_running();
}

// at throws for any index above 1.
std::string TwoOriginPages::Origin(size_t which) const {
  return "http://127.0.0.1:" + std::to_string(sites_.at(which).port);
}

// Returns a copy, so the caller reads it without holding the lock.
std::vector<ProbeReport> TwoOriginPages::Reports() const {
  const std::lock_guard guard(mutex_);
  return reports_;
}

}  // namespace orrin::ui::e2e
