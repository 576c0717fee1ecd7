#pragma once
// Reads a ZIP archive with libarchive: its entries one after the other, with their names as UTF-8,
// and the data of the current entry.
//
// The archive is read through its central directory (libarchive's seekable ZIP reader), so ZIP64
// sizes and entries whose sizes follow their data (streamed archives) are known before the data.
// Every read checks the data against the entry's CRC and sizes; a mismatch is a read error.
//
// Names: while a reader lives, its thread works in a UTF-8 character type, so that libarchive hands
// over names flagged as UTF-8 as UTF-8 (it converts them to the thread's character set, and would
// fail on anything beyond ASCII in the "C" locale); unflagged names come through as their bytes and
// are decoded by EntryNameToUtf8. The previous setting of the thread comes back when the reader
// goes. libarchive brings flagged names to Unicode normal form C on the way.
//
// Threading: one thread, the one that made the reader. The caller keeps the descriptor open.

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct archive;

namespace orrin::download {

struct ZipEntry {
  enum class Kind { File, Folder, Link, Other };

  std::optional<std::string> name;  // UTF-8; nothing when the stored name cannot be read whole
  std::string shownName;            // the name for log lines (undecodable bytes as \xNN)
  Kind kind = Kind::File;
  mode_t permissions = 0;        // the permission bits the entry carries (07777)
  std::optional<uint64_t> size;  // the declared unpacked size
  std::optional<timespec> modified;
  std::optional<std::string> linkTarget;  // UTF-8, for a link; nothing when unreadable
  bool encrypted = false;
};

class ZipReader {
 public:
  enum class Step { Entry, End, Broken };

  // Starts reading the archive at `fd` from its beginning. Nothing when it is not a ZIP archive
  // libarchive can read; `error` says why.
  [[nodiscard]] static std::unique_ptr<ZipReader> Open(int fd, std::string& error);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Moves to the next entry and describes it in `entry`. Broken when its header is damaged or
  // cannot be read (Error() says why).
  [[nodiscard]] Step Next(ZipEntry& entry);
  // Reads up to `size` bytes of the current entry's data: the count, 0 after the last byte, or -1
  // when the data is damaged (a CRC or size mismatch, a broken stream; Error() says why).
  [[nodiscard]] long long Read(char* buffer, size_t size);
  [[nodiscard]] std::string Error() const;

 private:
  class Utf8CharacterType;
  ZipReader(archive* reader, std::unique_ptr<Utf8CharacterType> characterType);

  std::unique_ptr<Utf8CharacterType> characterType_;
  archive* archive_;
};

}  // namespace orrin::download
