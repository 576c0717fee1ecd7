#pragma once
// The images a window has loaded, by the file name its controls give. An image is read from the
// window's skin location (or from the file system for an absolute name) the first time it is
// drawn and then kept, so a file that changes on disk is read again only after Remove. A file
// that cannot be read is not remembered. Window thread only.
//
// The kit keeps the bytes; decoding is the backend's. The size is read from PNG headers (other
// formats report 0 x 0).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kit/SkinReader.h"

namespace orrin::kit {

struct Image {
  std::wstring file;
  std::shared_ptr<const std::string> data;
  int width = 0;
  int height = 0;
  uint64_t fingerprint = 0;  // of the bytes, to tell one version of a file from another
};

class ImageCache {
 public:
  void SetLocation(const SkinLocation& location) { location_ = location; }
  [[nodiscard]] const SkinLocation& GetLocation() const { return location_; }

  // Loads on first use; null when the file cannot be read.
  [[nodiscard]] const Image* Get(std::wstring_view file);
  // Without loading.
  [[nodiscard]] const Image* Find(std::wstring_view file) const;
  // Forgets a file so that its next use reads it again. Returns whether it was cached.
  bool Remove(std::wstring_view file);
  void Clear() { images_.clear(); }
  [[nodiscard]] size_t Size() const { return images_.size(); }

 private:
  SkinLocation location_;
  std::map<std::wstring, Image, std::less<>> images_;
};

}  // namespace orrin::kit
