// Paths that exercise the client's HTTP transport rather than the account API; every method is
// accepted unless a path says otherwise.
//   /test/echo                      JSON of the method, path, query, headers and form fields received
//   /test/redirect?n=N              a chain of N 302 hops (header "X-Hop: k"), ending at /test/echo
//   /test/file?size=N[&chunk_delay_ms=M]
//                                   N bytes where byte i is i % 251, in 16 KiB chunks M ms apart;
//                                   "Range: bytes=K-" (or K-L) gives 206 with the bytes from K on
//   /test/no-length[?size=N]        the same bytes (default 1024), chunked, with no Content-Length
//                                   (GET and HEAD only)
//   /test/stream[?size=N]           the same as /test/no-length for every method: an answer to an
//                                   API call whose length is known only once it has all arrived

#include "endpoints/Endpoints.h"

#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orrin::accountserver {
namespace {

constexpr size_t kChunkBytes = 16 * 1024;
constexpr uint64_t kPatternModulus = 251;
constexpr uint64_t kDefaultNoLengthSize = 1024;
constexpr int kMaxRedirectHops = 100;
constexpr const char* kOctetStream = "application/octet-stream";

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename Number>
std::optional<Number> NumberParam(const httplib::Request& http, const char* name) {
  if (!http.has_param(name)) return std::nullopt;
  return ParseNumber<Number>(http.get_param_value(name));
}

// The bytes [offset, offset + length) of the test pattern.
std::string PatternBytes(uint64_t offset, size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((offset + i) % kPatternModulus);
  }
  return bytes;
}

struct ByteRange {
  uint64_t first = 0;
  std::optional<uint64_t> last;
};

// A single "bytes=K-" or "bytes=K-L" range; anything else is ignored and the whole file served.
std::optional<ByteRange> ParseRange(std::string_view header) {
  constexpr std::string_view kPrefix = "bytes=";
  if (header.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  header.remove_prefix(kPrefix.size());
  const auto dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = ParseNumber<uint64_t>(header.substr(0, dash));
  if (!first) return std::nullopt;
  const std::string_view lastText = header.substr(dash + 1);
  if (lastText.empty()) return ByteRange{*first, std::nullopt};
  const auto last = ParseNumber<uint64_t>(lastText);
  if (!last || *last < *first) return std::nullopt;
  return ByteRange{*first, last};
}

Json::Value Pairs(const FieldList& list) {
  Json::Value array(Json::arrayValue);
  for (const auto& [name, value] : list) {
    Json::Value pair(Json::objectValue);
    pair["name"] = name;
    pair["value"] = value;
    array.append(std::move(pair));
  }
  return array;
}

void Echo(const IncomingRequest& request, httplib::Response& response) {
  Json::Value root(Json::objectValue);
  root["method"] = request.record.method;
  root["path"] = request.record.path;
  root["query"] = request.record.query;
  root["headers"] = Pairs(request.record.headers);
  root["form"] = Pairs(request.record.formFields);
  root["body"] = request.body;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  response.set_content(Json::writeString(writer, root), "application/json");
}

void Redirect(const IncomingRequest& request, httplib::Response& response) {
  const int hops = std::min(NumberParam<int>(request.http, "n").value_or(1), kMaxRedirectHops);
  if (hops <= 0) {
    Echo(request, response);
    return;
  }
  const int hop = NumberParam<int>(request.http, "hop").value_or(1);
  response.status = 302;
  response.set_header("X-Hop", std::to_string(hop));
  response.set_header("Location",
                      hops > 1 ? "/test/redirect?n=" + std::to_string(hops - 1) + "&hop=" + std::to_string(hop + 1)
                               : std::string("/test/echo"));
}

void ServeFile(const IncomingRequest& request, httplib::Response& response, const StopSignal& stop) {
  const auto size = NumberParam<uint64_t>(request.http, "size");
  if (!size) {
    response.status = 400;
    response.set_content("size missing", "text/plain");
    return;
  }
  const std::chrono::milliseconds delay(NumberParam<uint32_t>(request.http, "chunk_delay_ms").value_or(0));
  const auto range = ParseRange(request.http.get_header_value("Range"));
  response.set_header("Accept-Ranges", "bytes");
  if (range && range->first >= *size) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(*size));
    return;
  }
  const uint64_t first = range ? range->first : 0;
  const uint64_t end = range && range->last ? std::min(*range->last + 1, *size) : *size;
  if (range) {
    response.status = 206;
    response.set_header("Content-Range",
                        "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" + std::to_string(*size));
  }
  if (end == first) {
    response.set_content(std::string(), kOctetStream);
    return;
  }
  response.set_content_provider(static_cast<size_t>(end - first), kOctetStream,
                                [first, delay, &stop](size_t offset, size_t length, httplib::DataSink& sink) {
                                  if (offset > 0 && delay.count() > 0 && !stop.SleepFor(delay)) return false;
                                  const std::string bytes = PatternBytes(first + offset, std::min(length, kChunkBytes));
                                  return sink.write(bytes.data(), bytes.size());
                                });
}

void ServeWithoutLength(const IncomingRequest& request, httplib::Response& response) {
  const uint64_t size = NumberParam<uint64_t>(request.http, "size").value_or(kDefaultNoLengthSize);
  response.set_chunked_content_provider(kOctetStream, [size](size_t offset, httplib::DataSink& sink) {
    if (offset >= size) {
      sink.done();
      return true;
    }
    const std::string bytes = PatternBytes(offset, static_cast<size_t>(std::min<uint64_t>(size - offset, kChunkBytes)));
    return sink.write(bytes.data(), bytes.size());
  });
}

}  // namespace

void RegisterTestEndpoints(Router& router, const ServerContext& context) {
  router.AddRaw("/test/echo", Echo);
  router.AddRaw("/test/redirect", Redirect);
  router.AddRaw("/test/file", [&context](const IncomingRequest& request, httplib::Response& response) {
    ServeFile(request, response, context.stop);
  });
  router.AddRaw("/test/no-length", [](const IncomingRequest& request, httplib::Response& response) {
    if (request.http.method != "GET" && request.http.method != "HEAD") {
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
      return;
    }
    ServeWithoutLength(request, response);
  });
  router.AddRaw("/test/stream", ServeWithoutLength);
}

}  // namespace orrin::accountserver
