#pragma once
// Move-only owners of libcurl and C library handles. Each releases its handle with the matching
// libcurl or C function when it goes out of scope.

#include <cstdio>
#include <memory>

struct curl_slist;
struct curl_mime;

namespace orrin::net {

struct CurlEasyDeleter {
  void operator()(void* handle) const noexcept;  // curl_easy_cleanup
};
struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const noexcept;  // curl_mime_free
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const noexcept;  // curl_slist_free_all
};
struct FileDeleter {
  void operator()(std::FILE* file) const noexcept;  // fclose
};

using CurlEasyPtr = std::unique_ptr<void, CurlEasyDeleter>;  // a CURL* easy handle
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileDeleter>;

// A new easy handle; null when libcurl cannot create one.
[[nodiscard]] CurlEasyPtr MakeEasyHandle();

}  // namespace orrin::net
