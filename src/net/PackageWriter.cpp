/*
 * Parses the header lines of each libcurl answer into AnswerHeaders and writes the body of a
 * resumable download into a file descriptor. libcurl calls OnHeader for every header line, which
 * keeps the range and validators of the latest answer, and OnBody for every body chunk. The first
 * chunk runs StartBody, which reads the status and Content-Length from the handle, decides whether
 * the body continues or replaces the file, and fixes the length the file may reach; later chunks
 * go straight to Write. Returning fewer bytes than libcurl passed, as a refusal, an overrun or a
 * failed write does, ends the transfer with a write error.
 */
#include "net/PackageWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "base/CSdkLogger.h"
#include "platform/AsciiCase.h"

namespace orrin::net {

namespace {

constexpr long kPartialContent = 206;

// Removes leading and trailing whitespace, which includes the CR LF that ends each header line
// libcurl passes.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of `line` when it is the header `lowerName` ("etag"), else nothing.
bool HeaderValue(std::string_view line, std::string_view lowerName, std::string_view& value) {
  // The name must be followed directly by ':', so "etag" does not match a longer name such as
  // "etagx"; only the name part is compared without regard to case.
  if (line.size() <= lowerName.size() || line[lowerName.size()] != ':' ||
      !platform::StartsWithIgnoringAsciiCase(line, lowerName)) {
    return false;
  }
  value = Trimmed(line.substr(lowerName.size() + 1));
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view& text, Number& number) {
  // Fails on a leading space, on a missing digit or on a value that does not fit Number; on
  // success the view is advanced past the digits only.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc()) {
    return false;
  }
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// "bytes <first>-<last>/<length or *>"
void ReadContentRange(std::string_view value, AnswerHeaders& headers) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.substr(0, kUnit.size()) != kUnit) {
    return;
  }
  value.remove_prefix(kUnit.size());
  uint64_t first = 0;
  uint64_t last = 0;
  // Example: "bytes 1000-4999/5000" yields first 1000 and last 4999; the "/5000" after last is not
  // read.
  if (!ReadNumber(value, first) || value.empty() || value.front() != '-') {
    return;
  }
  value.remove_prefix(1);
  if (!ReadNumber(value, last) || last < first) {
    return;
  }
  headers.hasRange = true;
  headers.rangeFirst = first;
  headers.rangeLast = last;
}

// Headers carry only visible ASCII; anything else would not survive a settings file or a header line.
bool IsPlainText(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

size_t RecordAnswerHeader(char* data, size_t size, size_t count, void* target) {
  const size_t bytes = size * count;
  auto* headers = static_cast<AnswerHeaders*>(target);
  if (headers == nullptr) {
    return bytes;
  }
  const std::string_view line(data, bytes);
  // A status line starts a new answer (after a redirect or an interim answer), so everything
  // recorded from the earlier one is dropped.
  if (line.substr(0, 5) == "HTTP/") {
    *headers = AnswerHeaders{};
    return bytes;
  }
  std::string_view value;
  try {
    if (HeaderValue(line, "content-range", value)) {
      ReadContentRange(value, *headers);
    } else if (HeaderValue(line, "etag", value)) {
      // A weak ETag says "equivalent", not "the same bytes": it cannot vouch for a range.
      headers->etag = value.substr(0, 2) == "W/" || !IsPlainText(value) ? std::string() : std::string(value);
    } else if (HeaderValue(line, "last-modified", value)) {
      headers->lastModified = IsPlainText(value) ? std::string(value) : std::string();
    }
  } catch (...) {
    // An exception must not cross libcurl's C callback; returning a count other than `bytes` makes
    // libcurl abort the transfer instead.
    return 0;
  }
  return bytes;
}

PackageWriter::PackageWriter(int fd, CURL* handle, uint64_t resumeOffset, uint64_t expectedSize)
    : fd_(fd), handle_(handle), resumeOffset_(resumeOffset), expectedSize_(expectedSize), fileLength_(resumeOffset) {}

size_t PackageWriter::OnHeader(char* data, size_t size, size_t count, void* writer) {
  auto* self = static_cast<PackageWriter*>(writer);
  return self == nullptr ? 0 : RecordAnswerHeader(data, size, count, &self->headers_);
}

size_t PackageWriter::OnBody(char* data, size_t size, size_t count, void* writer) {
  auto* self = static_cast<PackageWriter*>(writer);
  if (self == nullptr) {
    return 0;
  }
  // The decision is made once, at the first chunk, because the status and Content-Length are only
  // known after all headers of the final answer have arrived.
  if (!self->started_) {
    self->started_ = true;
    if (!self->StartBody()) {
      self->refused_ = true;
    }
  }
  // Once refused, every chunk returns 0, which libcurl treats as a write error.
  if (self->refused_) {
    return 0;
  }
  return self->Write(data, size * count);
}

bool PackageWriter::StartBody() {
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t announced = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  uint64_t bodyStart = 0;
  // Example: a resume at 1000 answered with "bytes 1000-4999/5000" gives bodyStart 1000 and
  // finalLength_ 5000, and fileLength_ stays 1000, so writing continues after the bytes already
  // held.
  if (status == kPartialContent) {
    // Partial content is placed by its Content-Range; only the bytes right after what the file
    // holds can be appended.
    if (!headers_.hasRange || headers_.rangeFirst != resumeOffset_) {
      SDK_LOG_ERROR("DownloadFilebyOffset: the answer's range does not start at offset %llu, refused",
                    static_cast<unsigned long long>(resumeOffset_));
      return false;
    }
    bodyStart = resumeOffset_;
    finalLength_ = headers_.rangeLast + 1;
  } else if (status / 100 == 2) {
    if (resumeOffset_ != 0) {
      // The whole package instead of its rest: the bytes on disk may belong to another package, so
      // the file starts again from nothing before the first byte lands.
      SDK_LOG_WARN(
          "DownloadFilebyOffset: the server sent the whole package (status %ld) instead of the "
          "rest from offset %llu; starting again from byte 0",
          status, static_cast<unsigned long long>(resumeOffset_));
      // The descriptor is in append mode, so after truncation the following writes land at byte 0.
      if (::ftruncate(fd_, 0) != 0) {
        SDK_LOG_ERROR("DownloadFilebyOffset: the partial file cannot be emptied, errno=%d", errno);
        return false;
      }
      restarted_ = true;
    }
    // For a restart this drops the resumed length; for a fresh transfer it is already 0.
    fileLength_ = 0;
  } else {
    SDK_LOG_ERROR("DownloadFilebyOffset: unexpected status %ld, refused", status);
    return false;
  }
  // Content-Length counts only the body, so it is added to bodyStart: with bodyStart 1000 and 4000
  // announced, the end is 5000; the smallest known end wins.
  if (announced > 0) {
    const uint64_t announcedEnd = bodyStart + static_cast<uint64_t>(announced);
    finalLength_ = finalLength_ == 0 ? announcedEnd : std::min(finalLength_, announcedEnd);
  }
  if (expectedSize_ != 0) {
    finalLength_ = finalLength_ == 0 ? expectedSize_ : std::min(finalLength_, expectedSize_);
  }
  return true;
}

size_t PackageWriter::Write(const char* data, size_t bytes) {
  size_t allowed = bytes;
  if (finalLength_ != 0) {
    // Example: finalLength_ 5000, fileLength_ 4990 and a 16-byte chunk give room 10; ten bytes are
    // written and the short count fails the transfer.
    const uint64_t room = finalLength_ > fileLength_ ? finalLength_ - fileLength_ : 0;
    if (bytes > room) {
      allowed = static_cast<size_t>(room);
      if (!overran_) {
        SDK_LOG_ERROR("DownloadFilebyOffset: the body runs past the announced length %llu; the rest is refused",
                      static_cast<unsigned long long>(finalLength_));
      }
      overran_ = true;
    }
  }
  size_t written = 0;
  while (written < allowed) {
    const ssize_t result = ::write(fd_, data + written, allowed - written);
    // A write interrupted by a signal before writing anything is retried; partial writes loop
    // until `allowed` bytes are done.
    if (result < 0 && errno == EINTR) {
      continue;
    }
    // A zero result counts as failure too, so the loop cannot spin; the short count returned then
    // fails the transfer.
    if (result <= 0) {
      SDK_LOG_ERROR("DownloadFilebyOffset: write failed, errno=%d", errno);
      break;
    }
    written += static_cast<size_t>(result);
  }
  fileLength_ += written;
  return written;
}

}  // namespace orrin::net
