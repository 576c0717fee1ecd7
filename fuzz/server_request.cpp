// Requests as the account server reads their bodies: the input is a whole HTTP request (request
// line, headers, body) that cpp-httplib parses as it does on a connection, handing the body to the
// server's body reader: the parts of a multipart form become fields, a form body goes through the
// form reader. cpp-httplib itself is not instrumented here; what is checked is the server's side.

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FormUrlEncoded.h"
#include "FuzzCheck.h"
#include "RequestBody.h"
#include "ServerLimits.h"

namespace {

// The request's bytes as a connection that has sent them all; answers are dropped.
class MemoryStream final : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view bytes) : m_bytes(bytes) {}
  [[nodiscard]] bool is_readable() const override { return true; }
  [[nodiscard]] bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t count = std::min(size, m_bytes.size());
    std::memcpy(ptr, m_bytes.data(), count);
    m_bytes.remove_prefix(count);
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8443;
  }
  [[nodiscard]] socket_t socket() const override { return INVALID_SOCKET; }

 private:
  std::string_view m_bytes;
};

class RequestParser final : public httplib::Server {
 public:
  RequestParser() {
    Post(".*", [](const httplib::Request& http, httplib::Response& response, const httplib::ContentReader& reader) {
      orrin::accountserver::FieldList fields;
      std::string body;
      // The server's own limit on bodies applies, as it does to every request it answers.
      const size_t maxBodyBytes = orrin::accountserver::ServerLimits{}.maxBodyBytes;
      if (orrin::accountserver::ReadRequestBody(http, reader, maxBodyBytes, fields, body) !=
          orrin::accountserver::BodyRead::Complete) {
        response.status = 400;
        return;
      }
      ORRIN_FUZZ_CHECK(fields.empty() || body.empty());
      if (!http.is_multipart_form_data()) {
        (void)orrin::accountserver::ParseUrlEncoded(body);
      }
    });
  }

  void Parse(std::string_view bytes) {
    MemoryStream stream(bytes);
    bool closed = false;
    (void)process_request(stream, true, closed, [](httplib::Request& request) {
      // As the server does: a request without a length has no body.
      if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
        request.set_header("Content-Length", "0");
      }
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RequestParser parser;
  parser.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
