/*
 * Wraps libarchive's seekable ZIP reader for one thread. Open first switches that thread to a
 * UTF-8 character type, then opens the descriptor. Next reads each header, and Describe copies it
 * into a ZipEntry. Read passes through the data of the entry that Next last moved to, and Error
 * repeats libarchive's last message. The reader owns the character-type object, so the thread's
 * previous locale returns only when the reader is destroyed.
 */
#include "download/ZipReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstdio>

#include "download/EntryNameText.h"

namespace orrin::download {

namespace {

// libarchive's own read-ahead block; the data of a stored entry passes through it.
constexpr size_t kReadBlockBytes = 65536;
// Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of the mode.
constexpr mode_t kPermissionMask = 07777;

// `raw` with every byte that is not printable ASCII shown as \xNN.
std::string Shown(const char* raw) {
  std::string shown;
  for (const char* p = raw; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += *p;
    } else {
      // Four characters plus the NUL: byte 0xE4 becomes "\xE4".
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

ZipEntry::Kind KindOf(archive_entry* entry) {
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return ZipEntry::Kind::File;
    case AE_IFDIR:
      return ZipEntry::Kind::Folder;
    case AE_IFLNK:
      return ZipEntry::Kind::Link;
    default:
      return ZipEntry::Kind::Other;
  }
}

void Describe(archive_entry* entry, ZipEntry& described) {
  // Reset first, so that a size, time or link target missing from this header does not carry over
  // from the previous entry.
  described = ZipEntry{};
  if (const char* raw = archive_entry_pathname(entry)) {
    described.name = EntryNameToUtf8(raw);
    // When decoding fails, `name` stays empty, which Plan refuses, while the log still gets the
    // raw bytes escaped by Shown.
    described.shownName = described.name ? *described.name : Shown(raw);
  } else {
    described.shownName = "(unreadable name)";
  }
  described.kind = KindOf(entry);
  described.permissions = archive_entry_perm(entry) & kPermissionMask;
  if (archive_entry_size_is_set(entry) != 0) {
    described.size = static_cast<uint64_t>(archive_entry_size(entry));
  }
  if (archive_entry_mtime_is_set(entry) != 0) {
    described.modified = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
  }
  if (described.kind == ZipEntry::Kind::Link) {
    if (const char* target = archive_entry_symlink(entry)) {
      described.linkTarget = EntryNameToUtf8(target);
    }
  }
  described.encrypted = archive_entry_is_encrypted(entry) != 0;
}

}  // namespace

// Switches the calling thread to a UTF-8 character type for its lifetime.
class ZipReader::Utf8CharacterType {
 public:
  Utf8CharacterType() {
    // If "C.UTF-8" cannot be made, utf8_ stays null, the thread keeps its locale and the
    // destructor restores nothing.
    utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8_ != static_cast<locale_t>(nullptr)) {
      previous_ = uselocale(utf8_);
    }
  }
  ~Utf8CharacterType() {
    if (utf8_ != static_cast<locale_t>(nullptr)) {
      uselocale(previous_);
      freelocale(utf8_);
    }
  }
  Utf8CharacterType(const Utf8CharacterType&) = delete;
  Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

 private:
  locale_t utf8_ = static_cast<locale_t>(nullptr);
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

std::unique_ptr<ZipReader> ZipReader::Open(int fd, std::string& error) {
  // Made before the archive is opened, so that name conversions during open and header reads
  // already see UTF-8.
  auto characterType = std::make_unique<Utf8CharacterType>();
  archive* reader = archive_read_new();
  if (reader == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  if (archive_read_support_format_zip_seekable(reader) != ARCHIVE_OK ||
      archive_read_open_fd(reader, fd, kReadBlockBytes) != ARCHIVE_OK) {
    // The unique_ptr `characterType` goes out of scope on this return, which restores the thread's
    // locale.
    error = archive_error_string(reader) != nullptr ? archive_error_string(reader) : "not a ZIP archive";
    archive_read_free(reader);
    return nullptr;
  }
  return std::unique_ptr<ZipReader>(new ZipReader(reader, std::move(characterType)));
}

// characterType_ is declared before archive_, so the destructor frees the archive before the
// locale is restored.
ZipReader::ZipReader(archive* reader, std::unique_ptr<Utf8CharacterType> characterType)
    : characterType_(std::move(characterType)), archive_(reader) {}

ZipReader::~ZipReader() { archive_read_free(archive_); }

ZipReader::Step ZipReader::Next(ZipEntry& entry) {
  archive_entry* header = nullptr;
  const int result = archive_read_next_header(archive_, &header);
  if (result == ARCHIVE_EOF) {
    return Step::End;
  }
  // Headers read with a warning are still described, so the Broken log line can name the entry.
  if (header != nullptr && result >= ARCHIVE_WARN) {
    Describe(header, entry);
  } else {
    entry = ZipEntry{};
    entry.shownName = "(unreadable header)";
  }
  // A warning on a header (a name or link that cannot be converted, sizes that disagree) is a
  // damaged entry too.
  return result == ARCHIVE_OK ? Step::Entry : Step::Broken;
}

long long ZipReader::Read(char* buffer, size_t size) {
  const la_ssize_t read = archive_read_data(archive_, buffer, size);
  // Any negative libarchive code becomes -1.
  return read < 0 ? -1 : static_cast<long long>(read);
}

std::string ZipReader::Error() const {
  const char* message = archive_error_string(archive_);
  return message != nullptr ? message : "unknown error";
}

}  // namespace orrin::download
