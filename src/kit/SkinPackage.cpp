/*
 * Opens ZIP skin packages from memory by giving minizip file callbacks that read from a byte
 * string, so nothing is unpacked to disk. FromBytes, Read and EntryNames each build their own
 * ZipView over the package's shared bytes, so concurrent calls never share a read position. Open
 * keeps one package per path in a mutex-guarded map and reuses it while the file's size and
 * modification time stay the same; a failed open is not cached. ReadCurrentEntry unpacks the entry
 * minizip is positioned on and rejects a short, long or failing read.
 */
#include "kit/SkinPackage.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Mutex.h"

namespace orrin::kit {

namespace {

// The bytes of a package and a read position: the "file" minizip reads through the callbacks.
struct MemoryStream {
  // Borrowed from the package's shared string, which must stay alive as long as the stream is
  // read.
  std::string_view bytes;
  ZPOS64_T position = 0;
};

// Returns the opaque pointer, which ZipView sets to its MemoryStream, so minizip's "file" handle
// is the stream itself; the file name and mode are ignored.
voidpf OpenStream(voidpf opaque, const void*, int) { return opaque; }

uLong ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* memory = static_cast<MemoryStream*>(stream);
  // Clamped so that a position at or past the end leaves nothing available. For example, with 100
  // bytes at position 90 and a request for 20, count is 10 and the position becomes 100; a further
  // read returns 0.
  const ZPOS64_T available = memory->bytes.size() - std::min<ZPOS64_T>(memory->position, memory->bytes.size());
  const auto count = static_cast<uLong>(std::min<ZPOS64_T>(size, available));
  std::memcpy(buffer, memory->bytes.data() + memory->position, count);
  memory->position += count;
  return count;
}

// Reports zero bytes written, because a package is only ever read.
uLong WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

// Rejects an unknown origin and any target past the end, leaving the position unchanged. With 100
// bytes, SEEK_END plus 0 lands on 100, while SEEK_CUR from 90 plus 20 returns -1.
long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* memory = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = memory->position;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    base = memory->bytes.size();
  } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
    return -1;
  }
  if (base + offset > memory->bytes.size()) {
    return -1;
  }
  memory->position = base + offset;
  return 0;
}

// The stream belongs to the ZipView, so closing releases nothing, and there is never an error to
// report.
int CloseStream(voidpf, voidpf) { return 0; }
int StreamError(voidpf, voidpf) { return 0; }

struct UnzipCloser {
  // unique_ptr calls this only for a non-null handle, so a failed open is never closed.
  void operator()(void* handle) const { unzClose(handle); }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// One open view of a package: the stream, minizip's callbacks over it, and the minizip handle.
class ZipView {
 public:
  explicit ZipView(std::string_view bytes) : stream_{bytes, 0} {
    functions_.zopen64_file = OpenStream;
    functions_.zread_file = ReadStream;
    functions_.zwrite_file = WriteStream;
    functions_.ztell64_file = TellStream;
    functions_.zseek64_file = SeekStream;
    functions_.zclose_file = CloseStream;
    functions_.zerror_file = StreamError;
    functions_.opaque = &stream_;
    // The name only reaches OpenStream, which ignores it. The handle stays null when minizip does
    // not accept the bytes as a ZIP archive.
    handle_.reset(unzOpen2_64("skin package", &functions_));
  }
  // Copying is deleted because functions_.opaque points at this object's own stream_.
  ZipView(const ZipView&) = delete;
  ZipView& operator=(const ZipView&) = delete;

  [[nodiscard]] unzFile Handle() const { return handle_.get(); }

 private:
  // Declared before handle_, so handle_ is destroyed first and unzClose still finds the stream and
  // callbacks alive.
  MemoryStream stream_;
  zlib_filefunc64_def functions_{};
  UnzipHandle handle_;
};

// Fills a buffer sized from the entry's declared uncompressed size, then tries one more byte to
// catch extra data. For example, a declared 10 that inflates to 12 fills 10, the extra read
// returns 1, and the result is nothing. A zero-size entry skips the loop and yields an empty
// string.
std::optional<std::string> ReadCurrentEntry(unzFile zip) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    return std::nullopt;
  }
  std::string content(static_cast<size_t>(info.uncompressed_size), '\0');
  size_t filled = 0;
  int read = 0;
  char overflow = 0;
  while (filled < content.size() && (read = unzReadCurrentFile(zip, content.data() + filled,
                                                               static_cast<unsigned>(content.size() - filled))) > 0) {
    filled += static_cast<size_t>(read);
  }
  const bool longer = unzReadCurrentFile(zip, &overflow, 1) > 0;
  // Always closed once opened, even after a failed read, and minizip's close result also counts
  // toward whether the entry is intact.
  const bool intact = unzCloseCurrentFile(zip) == UNZ_OK;
  if (read < 0 || filled != content.size() || longer || !intact) {
    return std::nullopt;
  }
  return content;
}

struct CachedPackage {
  // Size and modification time identify the version of the file that package was read from.
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::shared_ptr<const SkinPackage> package;
};

platform::Mutex g_cacheMutex;
// Keyed by the path as given; an entry is replaced when the file changes and is never removed.
std::map<std::string, CachedPackage> g_cache ORRIN_GUARDED_BY(g_cacheMutex);

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::ostringstream content;
  content << file.rdbuf();
  // Only badbit counts as failure, so an empty file yields an empty string and is left to
  // FromBytes to reject.
  if (file.bad()) {
    return std::nullopt;
  }
  return std::move(content).str();
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) {
    *error = std::move(text);
  }
}

}  // namespace

std::shared_ptr<const SkinPackage> SkinPackage::FromBytes(std::string bytes, std::string name, std::string* error) {
  // One shared copy of the bytes serves the package and every later view; the throwaway ZipView
  // only checks that minizip can open them.
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  if (ZipView(*shared).Handle() == nullptr) {
    SetError(error, "skin package " + name + " is not a ZIP archive");
    return nullptr;
  }
  return std::make_shared<const SkinPackage>(std::move(shared), std::move(name));
}

std::shared_ptr<const SkinPackage> SkinPackage::Open(const std::string& path, std::string* error) {
  std::error_code failure;
  const auto size = std::filesystem::file_size(path, failure);
  const auto modified = std::filesystem::last_write_time(path, failure);
  if (failure) {
    SetError(error, "skin package " + path + " cannot be read: " + failure.message());
    return nullptr;
  }
  // The lock is held while the file is read and parsed, so concurrent Opens of one path read it
  // once and the others receive the cached package.
  platform::MutexLock guard(g_cacheMutex);
  auto cached = g_cache.find(path);
  if (cached != g_cache.end() && cached->second.size == size && cached->second.modified == modified) {
    return cached->second.package;
  }
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    SetError(error, "skin package " + path + " cannot be read");
    return nullptr;
  }
  auto package = FromBytes(std::move(*bytes), path, error);
  if (package) {
    g_cache[path] = CachedPackage{size, modified, package};
  }
  return package;
}

// A fresh view per call keeps concurrent reads of one package independent.
std::optional<std::string> SkinPackage::Read(std::string_view entry) const {
  const ZipView view(*bytes_);
  if (view.Handle() == nullptr) {
    return std::nullopt;
  }
  const std::string name(entry);
  // The third argument asks minizip for a case-sensitive match.
  if (unzLocateFile(view.Handle(), name.c_str(), 1) != UNZ_OK) {
    return std::nullopt;
  }
  return ReadCurrentEntry(view.Handle());
}

std::vector<std::string> SkinPackage::EntryNames() const {
  std::vector<std::string> names;
  const ZipView view(*bytes_);
  if (view.Handle() == nullptr) {
    return names;
  }
  // Walks the entries in stored order until the end or the first navigation failure; an entry
  // whose info cannot be read is left out.
  for (int status = unzGoToFirstFile(view.Handle()); status == UNZ_OK; status = unzGoToNextFile(view.Handle())) {
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(view.Handle(), nullptr, name, sizeof(name), nullptr, 0, nullptr, 0) == UNZ_OK) {
      names.emplace_back(name);
    }
  }
  return names;
}

}  // namespace orrin::kit
