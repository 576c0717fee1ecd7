/*
 * Each deleter behind the owning pointers hands its handle to the matching libcurl or C release
 * function, and MakeEasyHandle wraps a fresh easy handle in one of them.
 */
#include "net/CurlOwners.h"

#include <curl/curl.h>

namespace orrin::net {

void CurlEasyDeleter::operator()(void* handle) const noexcept { curl_easy_cleanup(handle); }

void CurlMimeDeleter::operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }

void CurlSlistDeleter::operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }

void FileDeleter::operator()(std::FILE* file) const noexcept { std::fclose(file); }

CurlEasyPtr MakeEasyHandle() { return CurlEasyPtr(curl_easy_init()); }

}  // namespace orrin::net
