// The bare side of bench_startup: a program that knows only libcurl and makes the two requests of
// the SDK's initialisation, as the client sends them, with libcurl's cheapest trust set-up.
//
//   bench_startup_bare URL HASHED_CA_DIRECTORY
//
// Timed from before curl_global_init to the end of the second answer: one easy handle trusting
// the hashed directory (CURLOPT_CAPATH), the multipart form of the common fields and "local_time"
// posted to URL "/sdk/init" and then to URL "/account/negotiate" on the kept-alive connection.
// Prints "startup-ms=<wall> cpu-ms=<CPU of the process>" and exits 0, or exits 1 when a request
// fails. It links nothing of the SDK, so no library constructor runs before the timed part.

#include <curl/curl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool Post(CURL* handle, const std::string& url) {
  curl_mime* form = curl_mime_init(handle);
  const std::string localTime = LocalTime();
  const std::pair<const char*, const char*> fields[] = {{"os_type", "3"},          {"package_name", "bench.package"},
                                                        {"game_id", "bench-game"}, {"server_id", "1"},
                                                        {"region", "cn"},          {"device_id", "bench-device"},
                                                        {"platform", "guanwang"},  {"local_time", localTime.c_str()}};
  for (const auto& [name, value] : fields) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    curl_mime_data(part, value, CURL_ZERO_TERMINATED);
  }
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(handle);
  curl_mime_free(form);
  return result == CURLE_OK && body.find("\"errno\":0") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL HASHED_CA_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return 1;
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, argv[2]);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
  if (!Post(handle, url + "/sdk/init") || !Post(handle, url + "/account/negotiate")) {
    std::fprintf(stderr, "bench_startup_bare: a request did not succeed\n");
    return 1;
  }
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = (CpuSeconds() - cpuStart) * 1e3;
  std::printf("startup-ms=%.3f cpu-ms=%.3f\n", wallMs, cpuMs);
  curl_easy_cleanup(handle);
  curl_global_cleanup();
  return 0;
}
