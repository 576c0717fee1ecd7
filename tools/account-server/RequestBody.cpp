#include "RequestBody.h"

namespace orrin::accountserver {

bool ReadRequestBody(const httplib::Request& http, const httplib::ContentReader& reader, FieldList& fields,
                     std::string& body) {
  if (http.is_multipart_form_data()) {
    return reader(
        [&fields](const httplib::MultipartFormData& part) {
          fields.emplace_back(part.name, std::string());
          return true;
        },
        [&fields](const char* data, size_t length) {
          if (fields.empty()) return false;
          fields.back().second.append(data, length);
          return true;
        });
  }
  return reader([&body](const char* data, size_t length) {
    body.append(data, length);
    return true;
  });
}

}  // namespace orrin::accountserver
