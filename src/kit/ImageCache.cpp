/*
 * Loads skin images on demand and keeps them by file name. Get answers from the map through Find
 * when it can; otherwise it reads the bytes with ReadSkinFile, fingerprints them, takes the size
 * from a PNG header and stores the entry. Remove and Clear drop entries again.
 */
#include "kit/ImageCache.h"

#include "base/CSdkLogger.h"
#include "base/Text.h"

namespace orrin::kit {

namespace {

// Mixes each byte into the hash by xor and then multiply, so equal bytes always give equal
// fingerprints; the multiplication wraps modulo 2^64.
uint64_t Fingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

// Reads four bytes starting at `at` as a big-endian number, so 00 00 01 90 gives 400; the caller
// makes sure at + 4 lies within the bytes.
uint32_t BigEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// A PNG file starts with its 8-byte signature and the IHDR chunk, which holds width and height.
void ReadPngSize(std::string_view bytes, Image& image) {
  static constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
  // Twenty-four bytes cover the signature, the chunk length and type, and both sizes; anything
  // shorter, or not PNG, leaves the size at 0 x 0.
  if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR") {
    return;
  }
  image.width = static_cast<int>(BigEndian32(bytes, 16));
  image.height = static_cast<int>(BigEndian32(bytes, 20));
}

}  // namespace

const Image* ImageCache::Get(std::wstring_view file) {
  if (const Image* cached = Find(file)) {
    return cached;
  }
  std::string error;
  auto bytes = ReadSkinFile(location_, base::WideToUtf8(file), &error);
  if (!bytes) {
    SDK_LOG_WARN("Image not loaded: %s", error.c_str());
    return nullptr;
  }
  Image image;
  image.file = std::wstring(file);
  image.fingerprint = Fingerprint(*bytes);
  ReadPngSize(*bytes, image);
  image.data = std::make_shared<const std::string>(std::move(*bytes));
  // The pointer refers into the map node, which stays in place while other files are added; Remove
  // or Clear of this file leaves it dangling.
  return &images_.emplace(image.file, std::move(image)).first->second;
}

const Image* ImageCache::Find(std::wstring_view file) const {
  const auto it = images_.find(file);
  return it != images_.end() ? &it->second : nullptr;
}

bool ImageCache::Remove(std::wstring_view file) {
  const auto it = images_.find(file);
  if (it == images_.end()) {
    return false;
  }
  images_.erase(it);
  return true;
}

}  // namespace orrin::kit
