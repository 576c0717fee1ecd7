// The game package for the downloader, generated on first request (GamePackage.h):
//   /download/game_package.zip[?version=V][&padding=N][&files=K]
//       GET and HEAD; "Range: bytes=K-" (or K-L) gives 206 with a Content-Range, a start beyond
//       the end 416. version, padding and files describe the package (another version is a
//       changed package with another size).
//   Faults for the tests, in the same query:
//       ignore_range=1      a Range is ignored: 200 with the whole package
//       range_from_start=1  a Range is answered 206 but from byte 0, as its Content-Range says
//       cut_after=N         the connection is closed after N bytes of the body
//       chunk_delay_ms=M    the body comes in 64 KiB chunks M ms apart

#include "GamePackage.h"
#include "endpoints/Endpoints.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace orrin::accountserver {
namespace {

constexpr const char* kPackagePath = "/download/game_package.zip";
// Each call of the content provider reads and writes at most this many bytes, so chunk_delay_ms
// pauses fall between 64 KiB pieces of the body.
constexpr size_t kChunkBytes = 64 * 1024;
// The padding query is capped at 64 GiB before it reaches the package shape.
constexpr uint64_t kMaxPadding = uint64_t{64} << 30;
// The files query is clamped to 1..100000, so files=0 still asks for one padding file.
constexpr uint32_t kMaxFiles = 100000;

template <typename Number>
std::optional<Number> Param(const httplib::Request& http, const char* name) {
  if (!http.has_param(name)) return std::nullopt;
  const std::string text = http.get_param_value(name);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A requested byte range; first and last are inclusive, and no last means up to the end of the
// package.
struct Range {
  uint64_t first = 0;
  std::optional<uint64_t> last;
};

// Only "bytes=first-" or "bytes=first-last" is accepted. The suffix form "bytes=-500" fails on
// dash == 0, a list such as "0-1,5-9" fails because "1,5-9" does not parse whole, and last < first
// fails. A missing header is an empty string, fails the prefix, and so serves the whole package
// with 200.
std::optional<Range> ParseRange(std::string_view header) {
  constexpr std::string_view kPrefix = "bytes=";
  if (header.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  header.remove_prefix(kPrefix.size());
  const auto dash = header.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  Range range;
  const std::string_view firstText = header.substr(0, dash);
  if (std::from_chars(firstText.data(), firstText.data() + firstText.size(), range.first).ptr !=
      firstText.data() + firstText.size()) {
    return std::nullopt;
  }
  const std::string_view lastText = header.substr(dash + 1);
  if (lastText.empty()) return range;
  uint64_t last = 0;
  if (std::from_chars(lastText.data(), lastText.data() + lastText.size(), last).ptr !=
          lastText.data() + lastText.size() ||
      last < range.first) {
    return std::nullopt;
  }
  range.last = last;
  return range;
}

// Owns the descriptor and closes it when the last shared copy goes. The content provider holds one
// copy, so the file stays open after ServePackage returns, until the body has been sent.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

void ServePackage(const IncomingRequest& request, httplib::Response& response, GamePackages& packages,
                  const StopSignal& stop) {
  const httplib::Request& http = request.http;
  if (http.method != "GET" && http.method != "HEAD") {
    response.status = 405;
    response.set_header("Allow", "GET, HEAD");
    return;
  }
  GamePackageShape shape;
  shape.version = Param<int>(http, "version").value_or(1);
  shape.paddingBytes = std::min(Param<uint64_t>(http, "padding").value_or(0), kMaxPadding);
  shape.paddingFiles = std::clamp<uint32_t>(Param<uint32_t>(http, "files").value_or(1), 1, kMaxFiles);
  const std::filesystem::path path = packages.Ensure(shape);
  auto file = std::make_shared<OpenFile>();
  // An empty path from Ensure counts as a package that could not be made; that case and a failed
  // open or seek all answer 500.
  file->fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const off_t end = file->fd < 0 ? -1 : ::lseek(file->fd, 0, SEEK_END);
  if (end < 0) {
    response.status = 500;
    response.set_content("the package could not be made", "text/plain");
    return;
  }
  const auto size = static_cast<uint64_t>(end);
  const bool ignoreRange = Param<int>(http, "ignore_range").value_or(0) != 0;
  const std::optional<uint64_t> cutAfter = Param<uint64_t>(http, "cut_after");
  const std::chrono::milliseconds delay(Param<uint32_t>(http, "chunk_delay_ms").value_or(0));

  response.set_header("Accept-Ranges", "bytes");
  const std::optional<Range> range = ignoreRange ? std::nullopt : ParseRange(http.get_header_value("Range"));
  if (range && range->first >= size) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  const bool fromStart = Param<int>(http, "range_from_start").value_or(0) != 0;
  const uint64_t first = range && !fromStart ? range->first : 0;
  // For size 1000 and "bytes=200-299": first 200, endAt 300, "bytes 200-299/1000", 100 bytes. With
  // range_from_start: first 0, "bytes 0-299/1000", 300 bytes. "bytes=200-5000" is clamped to endAt
  // 1000.
  const uint64_t endAt = range && range->last ? std::min(*range->last + 1, size) : size;
  if (range) {
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(endAt - 1) + "/" +
                                             std::to_string(size));
  }
  // offset counts from the start of this body, so pread reads at first + offset; pread leaves no
  // shared file position between calls.
  response.set_content_provider(
      static_cast<size_t>(endAt - first), "application/zip",
      [file, first, delay, cutAfter, &stop](size_t offset, size_t length, httplib::DataSink& sink) {
        if (cutAfter && offset >= *cutAfter) return false;  // closes the connection mid-body
        // There is no pause before the first chunk. A false return from stop.SleepFor ends the
        // body.
        if (offset > 0 && delay.count() > 0 && !stop.SleepFor(delay)) return false;
        size_t part = std::min(length, kChunkBytes);
        // The piece is trimmed so the body stops exactly at cut_after. With cut_after=100000 the
        // pieces are 65536 and 34464, then the next call returns false.
        if (cutAfter) part = std::min<size_t>(part, static_cast<size_t>(*cutAfter - offset));
        std::vector<char> bytes(part);
        const ssize_t read = ::pread(file->fd, bytes.data(), part, static_cast<off_t>(first + offset));
        // A read error or end of file ends the response instead of sending short data.
        if (read <= 0) return false;
        return sink.write(bytes.data(), static_cast<size_t>(read));
      });
}

}  // namespace

void RegisterGamePackageEndpoint(Router& router, const ServerContext& context) {
  // The package store lives in shared pointers owned by the handler. call_once builds it on the
  // first request, so concurrent first requests create only one GamePackages.
  auto packages = std::make_shared<std::unique_ptr<GamePackages>>();
  auto once = std::make_shared<std::once_flag>();
  router.AddRaw(kPackagePath, [&context, packages, once](const IncomingRequest& request, httplib::Response& response) {
    std::call_once(*once, [&] {
      *packages = std::make_unique<GamePackages>(std::filesystem::path(context.dataDir) / "packages");
    });
    ServePackage(request, response, **packages, context.stop);
  });
}

}  // namespace orrin::accountserver
