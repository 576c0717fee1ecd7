#pragma once
// libcurl's process-wide start and stop, behind an interface so that a test can make the start
// fail ("the HTTP library unable to start") without touching the library itself.

namespace orrin::net {

class ICurlRuntime {
 public:
  virtual ~ICurlRuntime() = default;
  // curl_global_init(CURL_GLOBAL_ALL); returns its CURLcode as an int (0 is success).
  [[nodiscard]] virtual int GlobalInit() = 0;
  // curl_global_cleanup(); only called after a GlobalInit that returned 0.
  virtual void GlobalCleanup() = 0;
};

}  // namespace orrin::net
