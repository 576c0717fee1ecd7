#pragma once
// Where the resumable package download writes its body, so that the file on disk is a prefix of
// one package at every moment.
//
// The writer looks at the final answer (after redirects) before its first body byte:
//  - a resumed transfer (start offset not 0) that is answered 206 continues the file, but only when
//    the Content-Range starts exactly at the offset;
//  - a resumed transfer that is answered 200 (a server that ignores Range, or an If-Range whose
//    validator no longer matches because the package was replaced) empties the file before the
//    first byte is written and writes the whole body from byte 0;
//  - anything else is refused: nothing is written and the transfer fails.
// The file never grows past the length the answer announced (Content-Length, or the Content-Range
// end for a 206) nor past the size the caller expects the package to have: bytes beyond it are not
// written and the transfer fails with CURLE_WRITE_ERROR.
//
// The answer's validator (a strong ETag, else Last-Modified) is recorded as the headers arrive.
//
// Threading: used on the thread that performs the transfer only (libcurl calls back on it). The
// writer does not own the descriptor.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orrin::net {

// What the header lines of one answer said; a new status line (the answer after a redirect)
// forgets what an earlier answer said.
struct AnswerHeaders {
  bool hasRange = false;
  uint64_t rangeFirst = 0;
  uint64_t rangeLast = 0;
  std::string etag;          // the ETag as sent, quotes included; empty when none or a weak one
  std::string lastModified;  // the Last-Modified date as sent

  // The value to send in If-Range to learn whether the package is still the same: the strong ETag,
  // else the Last-Modified date, else empty (a weak ETag cannot be compared for a range).
  [[nodiscard]] std::string Validator() const { return etag.empty() ? lastModified : etag; }
};

// CURLOPT_HEADERFUNCTION filling the AnswerHeaders behind `headers`.
size_t RecordAnswerHeader(char* data, size_t size, size_t count, void* headers);

class PackageWriter {
 public:
  // `fd` is open for appending (O_APPEND) and holds the first `resumeOffset` bytes of the package.
  // `expectedSize` is the package size the caller learned beforehand; 0 when not known.
  PackageWriter(int fd, CURL* handle, uint64_t resumeOffset, uint64_t expectedSize);

  // CURLOPT_HEADERFUNCTION and CURLOPT_WRITEFUNCTION with the writer as their data.
  static size_t OnHeader(char* data, size_t size, size_t count, void* writer);
  static size_t OnBody(char* data, size_t size, size_t count, void* writer);

  // The bytes the file holds as far as this transfer knows: the offset until the body begins.
  [[nodiscard]] uint64_t FileLength() const { return fileLength_; }
  // The length the file is to have when the answer is complete: the smaller of the answer's
  // announcement and the expected size; 0 when neither is known.
  [[nodiscard]] uint64_t FinalLength() const { return finalLength_; }
  [[nodiscard]] bool BodyStarted() const { return started_; }
  // The answer was a whole body: the file was emptied and written from byte 0.
  [[nodiscard]] bool Restarted() const { return restarted_; }
  // The answer was refused before any byte was written (a wrong status or range, or the file could
  // not be emptied).
  [[nodiscard]] bool Refused() const { return refused_; }
  // More bytes arrived than the answer announced or the package can have.
  [[nodiscard]] bool Overran() const { return overran_; }
  [[nodiscard]] const AnswerHeaders& Headers() const { return headers_; }

 private:
  // Decides, at the first body byte, where the body goes; false when the answer is refused.
  bool StartBody();
  size_t Write(const char* data, size_t bytes);

  int fd_;
  CURL* handle_;
  uint64_t resumeOffset_;
  uint64_t expectedSize_;
  AnswerHeaders headers_;
  uint64_t fileLength_;
  uint64_t finalLength_ = 0;
  bool started_ = false;
  bool restarted_ = false;
  bool refused_ = false;
  bool overran_ = false;
};

}  // namespace orrin::net
