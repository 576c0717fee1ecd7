#include "download/ExtractZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "download/DownloadState.h"
#include "download/ZipEntryPath.h"
#include "platform/DesktopEntries.h"
#include "stats/StaticWrapper.h"

namespace orrin::download {

namespace {

constexpr size_t kBufferBytes = 65536;
constexpr size_t kNameBytes = 780;
constexpr int kLastPercent = 99;
constexpr unsigned kUnixHost = 3;  // "version made by" high byte of an entry made on Unix
constexpr mode_t kPermissionBits = 0777;

struct ZipCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int Get() const { return fd_; }
  // True when the descriptor was open and closed without an error.
  bool Close() {
    if (fd_ < 0) {
      return false;
    }
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// Creates the folders of `relative` below `destination`, refusing to pass through anything that is
// not a real folder (a link planted in the tree would lead outside). True when all exist.
bool CreateFoldersBelow(const std::string& destination, const std::string& relative) {
  size_t position = 0;
  while (position <= relative.size() && !relative.empty()) {
    const size_t slash = relative.find('/', position);
    const std::string part = destination + relative.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
    struct stat info {};
    if (lstat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
    position = slash + 1;
  }
  return true;
}

std::string ParentOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

class Extraction {
 public:
  Extraction(unzFile archive, std::string destination, uint64_t total)
      : archive_(archive), destination_(std::move(destination)), total_(total), buffer_(kBufferBytes) {}

  // Writes the current entry. Nothing when it went well, else the outcome that ends the walk.
  std::optional<ExtractOutcome> Entry() {
    unz_file_info64 info{};
    std::array<char, kNameBytes> name{};
    if (unzGetCurrentFileInfo64(archive_, &info, name.data(), kNameBytes - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
      SDK_LOG_ERROR("ExtractZip: unreadable entry information");
      return ExtractOutcome::PackageBroken;
    }
    const std::string rawName(name.data());
    const std::optional<EntryPath> path = SafeEntryPath(rawName);
    const bool madeOnUnix = (info.version >> 8) == kUnixHost;
    const auto unixMode = static_cast<mode_t>(info.external_fa >> 16);
    if (!path || (madeOnUnix && S_ISLNK(unixMode))) {
      SDK_LOG_ERROR("ExtractZip: refused entry %s", rawName.c_str());
      return ExtractOutcome::PackageBroken;
    }
    if (path->directory) {
      if (!path->relative.empty() && !CreateFoldersBelow(destination_, path->relative)) {
        SDK_LOG_ERROR("ExtractZip: cannot create folder %s", (destination_ + path->relative).c_str());
        return ExtractOutcome::WriteFailed;
      }
      return std::nullopt;
    }
    const std::string target = destination_ + path->relative;
    const std::string parent = ParentOf(path->relative);
    if (!parent.empty() && !CreateFoldersBelow(destination_, parent)) {
      SDK_LOG_ERROR("ExtractZip: cannot create folder %s", (destination_ + parent).c_str());
      return ExtractOutcome::WriteFailed;
    }
    if (unzOpenCurrentFile(archive_) != UNZ_OK) {
      SDK_LOG_ERROR("ExtractZip: cannot open entry %s", rawName.c_str());
      return ExtractOutcome::PackageBroken;
    }
    std::optional<ExtractOutcome> outcome = WriteEntry(target, madeOnUnix && unixMode != 0
                                                                   ? (unixMode & kPermissionBits)
                                                                   : mode_t{0644});
    const int closed = unzCloseCurrentFile(archive_);
    if (!outcome && closed != UNZ_OK) {
      SDK_LOG_ERROR("ExtractZip: entry %s is damaged (CRC error)", rawName.c_str());
      outcome = ExtractOutcome::PackageBroken;
    }
    return outcome;
  }

  [[nodiscard]] uint64_t Written() const { return written_; }

 private:
  std::optional<ExtractOutcome> WriteEntry(const std::string& target, mode_t mode) {
    auto& state = DownloadState::Instance();
    // A file already there (a game still running, or a link) is replaced, never written through.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
      SDK_LOG_ERROR("ExtractZip: cannot create file %ls", base::Utf8ToWide(target).c_str());
      return ExtractOutcome::WriteFailed;
    }
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
      SDK_LOG_ERROR("ExtractZip: cannot create file %ls", base::Utf8ToWide(target).c_str());
      return ExtractOutcome::WriteFailed;
    }
    for (;;) {
      const int read = unzReadCurrentFile(archive_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
      if (read < 0) {
        SDK_LOG_ERROR("ExtractZip: read error %d in %s", read, target.c_str());
        return ExtractOutcome::PackageBroken;
      }
      if (read == 0) {
        break;
      }
      if (state.stopRequested) {
        return ExtractOutcome::Stopped;
      }
      if (!WriteAll(file.Get(), buffer_.data(), static_cast<size_t>(read))) {
        SDK_LOG_ERROR("ExtractZip: cannot write file %ls", base::Utf8ToWide(target).c_str());
        return ExtractOutcome::WriteFailed;
      }
      written_ += static_cast<uint64_t>(read);
      if (total_ != 0) {
        state.extractPercent = static_cast<int>(
            std::min<uint64_t>(kLastPercent, kExtractStartPercent + (9 * written_) / total_));
      }
    }
    if (::fchmod(file.Get(), mode) != 0 || !file.Close()) {
      SDK_LOG_ERROR("ExtractZip: cannot write file %ls", base::Utf8ToWide(target).c_str());
      return ExtractOutcome::WriteFailed;
    }
    return std::nullopt;
  }

  unzFile archive_;
  const std::string destination_;
  const uint64_t total_;
  uint64_t written_ = 0;
  std::vector<char> buffer_;
};

ExtractOutcome Walk(unzFile archive, const std::string& destination) {
  auto& state = DownloadState::Instance();
  unz_global_info64 global{};
  (void)unzGetGlobalInfo64(archive, &global);
  uint64_t total = 0;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
      total += info.uncompressed_size;
    }
  }
  SDK_LOG_INFO("ExtractZip: total entries=%llu, total uncompressed=%llu",
               static_cast<unsigned long long>(global.number_entry), static_cast<unsigned long long>(total));
  if (const unsigned long long available = platform::AvailableBytes(destination); available < total) {
    SDK_LOG_ERROR("ExtractZip: not enough free space, needed=%llu, available=%llu",
                  static_cast<unsigned long long>(total), available);
    return ExtractOutcome::WriteFailed;
  }
  if (global.number_entry == 0 || unzGoToFirstFile(archive) != UNZ_OK) {
    return ExtractOutcome::Completed;  // no entries: nothing to write
  }
  if (state.stopRequested) {
    SDK_LOG_INFO("ExtractZip: aborted by user");
    return ExtractOutcome::Stopped;
  }
  Extraction extraction(archive, destination, total);
  for (;;) {
    if (const std::optional<ExtractOutcome> ended = extraction.Entry()) {
      if (*ended == ExtractOutcome::Stopped) {
        SDK_LOG_INFO("ExtractZip: aborted by user");  // the file being written stays as it stands
      }
      return *ended;
    }
    const int next = unzGoToNextFile(archive);
    if (next == UNZ_END_OF_LIST_OF_FILE) {
      break;
    }
    if (next != UNZ_OK) {
      SDK_LOG_ERROR("ExtractZip: the central directory is damaged");
      return ExtractOutcome::PackageBroken;
    }
    if (state.stopRequested) {
      SDK_LOG_INFO("ExtractZip: aborted by user");
      return ExtractOutcome::Stopped;
    }
  }
  state.extractPercent = kLastPercent;
  stats::StaticWrapper::Instance().Report(L"ExtractZip_Done", L"Success");
  SDK_LOG_INFO("ExtractZip: extraction completed, extracted=%llu bytes",
               static_cast<unsigned long long>(extraction.Written()));
  return ExtractOutcome::Completed;
}

// True when the file at `path` is an archive without entries: nothing but an end record (with its
// comment), which minizip refuses to open.
bool IsEmptyArchive(const std::string& path) {
  constexpr size_t kEndRecord = 22;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<unsigned char, kEndRecord> record{};
  if (file.Get() < 0 || ::read(file.Get(), record.data(), record.size()) != static_cast<ssize_t>(kEndRecord)) {
    return false;
  }
  const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
  const bool noEntries = record[8] == 0 && record[9] == 0 && record[10] == 0 && record[11] == 0;
  const auto commentLength = static_cast<off_t>(record[20] | (record[21] << 8));
  return signature && noEntries && ::lseek(file.Get(), 0, SEEK_END) == static_cast<off_t>(kEndRecord) + commentLength;
}

}  // namespace

ExtractOutcome ExtractZip(const std::wstring& archivePath, const std::wstring& destination) {
  const std::string path = base::WideToUtf8(archivePath);
  std::string folder = base::WideToUtf8(destination);
  if (!folder.empty() && folder.back() != '/') {
    folder += '/';
  }
  ZipPtr archive(path.empty() || folder.empty() ? nullptr : unzOpen64(path.c_str()));
  if (!archive && IsEmptyArchive(path)) {
    SDK_LOG_INFO("ExtractZip: total entries=0, total uncompressed=0");
    return ExtractOutcome::Completed;
  }
  if (!archive) {
    SDK_LOG_ERROR("ExtractZip: unzOpen2_64 failed, path=%ls", archivePath.c_str());
    stats::StaticWrapper::Instance().Report(L"ExtractZip_OpenFail", L"Success");
    return ExtractOutcome::PackageBroken;
  }
  return Walk(archive.get(), folder);
}

}  // namespace orrin::download
