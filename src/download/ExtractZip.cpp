#include "download/ExtractZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "download/DestinationFolder.h"
#include "download/DownloadState.h"
#include "download/EntryPlan.h"
#include "download/FileDescriptor.h"
#include "download/ZipReader.h"
#include "platform/DesktopEntries.h"
#include "platform/FileWrite.h"
#include "stats/StaticWrapper.h"

namespace orrin::download {

namespace {

constexpr size_t kBufferBytes = 65536;
constexpr int kLastPercent = 99;

// Whether every byte of `chunk` is zero: it compares the chunk with itself shifted by one byte.
bool IsAllZeros(std::string_view chunk) {
  return !chunk.empty() && chunk.front() == '\0' && std::memcmp(chunk.data(), chunk.data() + 1, chunk.size() - 1) == 0;
}

struct Survey {
  uint64_t entries = 0;
  uint64_t total = 0;
};

// A folder's bits and time, given after everything inside it was written (writing into a folder
// changes its time, and a read-only folder could not be filled).
struct FolderAttributes {
  std::string relative;
  mode_t mode;
  std::optional<timespec> modified;
};

class Extraction {
 public:
  Extraction(ZipReader& reader, DestinationFolder& folder, std::string folderPath, uint64_t total)
      : reader_(reader), folder_(folder), folderPath_(std::move(folderPath)), total_(total), buffer_(kBufferBytes) {}

  // Writes every entry. Nothing when all went well, else the outcome that ended the walk.
  std::optional<ExtractOutcome> Run() {
    auto& state = DownloadState::Instance();
    for (;;) {
      if (state.stopRequested) {
        SDK_LOG_INFO("ExtractZip: aborted by user");
        return ExtractOutcome::Stopped;
      }
      ZipEntry entry;
      const ZipReader::Step step = reader_.Next(entry);
      if (step == ZipReader::Step::End) {
        return FinishFolders();
      }
      if (step == ZipReader::Step::Broken) {
        SDK_LOG_ERROR("ExtractZip: entry %s is damaged: %s", entry.shownName.c_str(), reader_.Error().c_str());
        return ExtractOutcome::PackageBroken;
      }
      const std::optional<PlannedEntry> planned = Plan(entry);
      if (!planned) {
        return ExtractOutcome::PackageBroken;
      }
      if (std::optional<ExtractOutcome> ended = Write(entry, *planned)) {
        if (*ended == ExtractOutcome::Stopped) {
          SDK_LOG_INFO("ExtractZip: aborted by user");  // the file being written stays as it stands
        }
        return ended;
      }
    }
  }

  [[nodiscard]] uint64_t Written() const { return written_; }

 private:
  std::optional<ExtractOutcome> Write(const ZipEntry& entry, const PlannedEntry& planned) {
    const std::string& relative = planned.path.relative;
    switch (planned.kind) {
      case ZipEntry::Kind::Folder:
        if (!relative.empty()) {
          if (const TreeResult result = folder_.MakeFolder(relative); result != TreeResult::Done) {
            return TreeFailure(entry, result);
          }
          folders_.push_back({relative, planned.mode, entry.modified});
        }
        return std::nullopt;
      case ZipEntry::Kind::Link:
        if (const TreeResult result = folder_.MakeLink(relative, planned.linkTarget); result != TreeResult::Done) {
          return TreeFailure(entry, result);
        }
        return std::nullopt;
      case ZipEntry::Kind::File:
      case ZipEntry::Kind::Other:
        break;
    }
    FileDescriptor file;
    if (const TreeResult result = folder_.CreateFile(relative, file); result != TreeResult::Done) {
      if (result == TreeResult::Failed || result == TreeResult::InTheWay) {
        SDK_LOG_ERROR("ExtractZip: cannot create file %ls", base::Utf8ToWide(folderPath_ + "/" + relative).c_str());
      }
      return TreeFailure(entry, result);
    }
    if (std::optional<ExtractOutcome> ended = CopyData(entry, file.Get())) {
      return ended;
    }
    bool finished = ::fchmod(file.Get(), planned.mode) == 0;
    if (finished && entry.modified) {
      const std::array<timespec, 2> times = {*entry.modified, *entry.modified};
      finished = ::futimens(file.Get(), times.data()) == 0;
    }
    if (!file.Close() || !finished) {
      SDK_LOG_ERROR("ExtractZip: cannot write file %s: %s", relative.c_str(), std::strerror(errno));
      return ExtractOutcome::WriteFailed;
    }
    return std::nullopt;
  }

  // Copies the current entry's data into `fd`, checking it against the entry's CRC and size. A chunk
  // of zeros is skipped over rather than written: the file is new, so the gap reads as zeros, and it
  // takes neither disk room nor write time; the file's length is set where the copy ends, also when
  // it stops half-way.
  std::optional<ExtractOutcome> CopyData(const ZipEntry& entry, int fd) {
    auto& state = DownloadState::Instance();
    uint64_t entryWritten = 0;
    bool gapAtEnd = false;
    std::optional<ExtractOutcome> ended;
    for (;;) {
      const long long read = reader_.Read(buffer_.data(), buffer_.size());
      if (read < 0) {
        SDK_LOG_ERROR("ExtractZip: entry %s is damaged: %s", entry.shownName.c_str(), reader_.Error().c_str());
        return ExtractOutcome::PackageBroken;
      }
      if (read == 0) {
        break;
      }
      if (state.stopRequested) {
        ended = ExtractOutcome::Stopped;
        break;
      }
      const std::string_view chunk(buffer_.data(), static_cast<size_t>(read));
      gapAtEnd = IsAllZeros(chunk);
      const bool stored = gapAtEnd ? ::lseek(fd, read, SEEK_CUR) >= 0 : platform::WriteAll(fd, chunk);
      if (!stored) {
        SDK_LOG_ERROR("ExtractZip: cannot write file %s: %s", entry.shownName.c_str(), std::strerror(errno));
        return ExtractOutcome::WriteFailed;
      }
      entryWritten += static_cast<uint64_t>(read);
      written_ += static_cast<uint64_t>(read);
      if (total_ != 0) {
        state.extractPercent =
            static_cast<int>(std::min<uint64_t>(kLastPercent, kExtractStartPercent + (9 * written_) / total_));
      }
    }
    if (gapAtEnd && ::ftruncate(fd, static_cast<off_t>(entryWritten)) != 0) {
      SDK_LOG_ERROR("ExtractZip: cannot write file %s: %s", entry.shownName.c_str(), std::strerror(errno));
      return ExtractOutcome::WriteFailed;
    }
    if (ended) {
      return ended;
    }
    if (entry.size && *entry.size != entryWritten) {
      SDK_LOG_ERROR("ExtractZip: entry %s is damaged: %llu bytes of data, %llu declared", entry.shownName.c_str(),
                    static_cast<unsigned long long>(entryWritten), static_cast<unsigned long long>(*entry.size));
      return ExtractOutcome::PackageBroken;
    }
    return std::nullopt;
  }

  // The outcome of a step in the destination that did not work, after its log line.
  ExtractOutcome TreeFailure(const ZipEntry& entry, TreeResult result) {
    const char* shown = entry.shownName.c_str();
    switch (result) {
      case TreeResult::ThroughPackageLink:
        SDK_LOG_ERROR("ExtractZip: refused entry %s: it would be written through a link of the package", shown);
        return ExtractOutcome::PackageBroken;
      case TreeResult::OtherUsersFolder:
        SDK_LOG_ERROR("ExtractZip: entry %s: a folder on its way belongs to another user", shown);
        return ExtractOutcome::WriteFailed;
      case TreeResult::InTheWay:
        SDK_LOG_ERROR("ExtractZip: entry %s: a link or file is in the way (%s)", shown,
                      std::strerror(folder_.LastError()));
        return ExtractOutcome::WriteFailed;
      case TreeResult::Failed:
      case TreeResult::Done:
        break;
    }
    SDK_LOG_ERROR("ExtractZip: entry %s: %s", shown, std::strerror(folder_.LastError()));
    return ExtractOutcome::WriteFailed;
  }

  std::optional<ExtractOutcome> FinishFolders() {
    // Deepest first, so that giving a folder its time does not change its parent's again.
    std::stable_sort(folders_.begin(), folders_.end(), [](const FolderAttributes& a, const FolderAttributes& b) {
      return std::count(a.relative.begin(), a.relative.end(), '/') >
             std::count(b.relative.begin(), b.relative.end(), '/');
    });
    for (const FolderAttributes& folder : folders_) {
      timespec modified{};
      modified.tv_nsec = UTIME_NOW;
      if (const TreeResult result =
              folder_.SetFolderAttributes(folder.relative, folder.mode, folder.modified.value_or(modified));
          result != TreeResult::Done) {
        ZipEntry entry;
        entry.shownName = folder.relative;
        return TreeFailure(entry, result);
      }
    }
    return std::nullopt;
  }

  ZipReader& reader_;
  DestinationFolder& folder_;
  const std::string folderPath_;
  const uint64_t total_;
  uint64_t written_ = 0;
  std::vector<char> buffer_;
  std::vector<FolderAttributes> folders_;
};

// True when the file at `package` is an archive without entries: nothing but an end record (with its
// comment), which libarchive does not take for a ZIP archive.
bool IsEmptyArchive(int package) {
  constexpr size_t kEndRecord = 22;
  std::array<unsigned char, kEndRecord> record{};
  if (::pread(package, record.data(), record.size(), 0) != static_cast<ssize_t>(kEndRecord)) {
    return false;
  }
  const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
  const bool noEntries = record[8] == 0 && record[9] == 0 && record[10] == 0 && record[11] == 0;
  const auto commentLength = static_cast<off_t>(record[20] | (record[21] << 8));
  return signature && noEntries && ::lseek(package, 0, SEEK_END) == static_cast<off_t>(kEndRecord) + commentLength;
}

// Opens a reader on the package from its beginning; nothing when it is no ZIP archive (after the log
// line and the event of a package that cannot be opened, unless it is an archive without entries).
std::unique_ptr<ZipReader> OpenReader(int package, const std::wstring& archivePath) {
  std::string error = "cannot rewind";
  std::unique_ptr<ZipReader> reader = ::lseek(package, 0, SEEK_SET) == 0 ? ZipReader::Open(package, error) : nullptr;
  if (!reader && !IsEmptyArchive(package)) {
    SDK_LOG_ERROR("ExtractZip: cannot open the archive, path=%ls: %s", archivePath.c_str(), error.c_str());
    stats::StaticWrapper::Instance().Report(L"ExtractZip_OpenFail", L"Success");
  }
  return reader;
}

// The first pass over the headers: the number of entries and the total of their declared sizes.
// Every entry is also checked here, so that a package holding a refused entry writes nothing.
std::optional<ExtractOutcome> SurveyPackage(ZipReader& reader, Survey& survey) {
  for (;;) {
    ZipEntry entry;
    const ZipReader::Step step = reader.Next(entry);
    if (step == ZipReader::Step::End) {
      return std::nullopt;
    }
    if (step == ZipReader::Step::Broken) {
      SDK_LOG_ERROR("ExtractZip: entry %s is damaged: %s", entry.shownName.c_str(), reader.Error().c_str());
      return ExtractOutcome::PackageBroken;
    }
    if (!Plan(entry)) {
      return ExtractOutcome::PackageBroken;
    }
    ++survey.entries;
    survey.total += entry.size.value_or(0);
  }
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

ExtractOutcome ExtractZip(const std::wstring& archivePath, const std::wstring& destination) {
  auto& state = DownloadState::Instance();
  const std::string path = base::WideToUtf8(archivePath);
  const std::string folderPath = WithoutTrailingSeparator(base::WideToUtf8(destination));
  FileDescriptor package(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!package.Valid() || folderPath.empty()) {
    SDK_LOG_ERROR("ExtractZip: cannot open the archive, path=%ls: %s", archivePath.c_str(),
                  folderPath.empty() ? "no destination" : std::strerror(errno));
    stats::StaticWrapper::Instance().Report(L"ExtractZip_OpenFail", L"Success");
    return ExtractOutcome::PackageBroken;
  }
  ::posix_fadvise(package.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  Survey survey;
  {
    std::unique_ptr<ZipReader> reader = OpenReader(package.Get(), archivePath);
    if (!reader && !IsEmptyArchive(package.Get())) {
      return ExtractOutcome::PackageBroken;
    }
    if (const std::optional<ExtractOutcome> refused = reader ? SurveyPackage(*reader, survey) : std::nullopt) {
      return *refused;
    }
  }
  SDK_LOG_INFO("ExtractZip: total entries=%llu, total uncompressed=%llu",
               static_cast<unsigned long long>(survey.entries), static_cast<unsigned long long>(survey.total));
  if (const unsigned long long available = platform::AvailableBytes(folderPath); available < survey.total) {
    SDK_LOG_ERROR("ExtractZip: not enough free space, needed=%llu, available=%llu",
                  static_cast<unsigned long long>(survey.total), available);
    return ExtractOutcome::WriteFailed;
  }
  if (survey.entries == 0) {
    return ExtractOutcome::Completed;  // no entries: nothing to write
  }
  std::optional<DestinationFolder> folder = DestinationFolder::Open(folderPath);
  if (!folder) {
    SDK_LOG_ERROR("ExtractZip: the destination %s is not a folder that can be opened: %s", folderPath.c_str(),
                  std::strerror(errno));
    return ExtractOutcome::WriteFailed;
  }
  std::unique_ptr<ZipReader> reader = OpenReader(package.Get(), archivePath);
  if (!reader) {
    return ExtractOutcome::PackageBroken;
  }
  Extraction extraction(*reader, *folder, folderPath, survey.total);
  if (const std::optional<ExtractOutcome> ended = extraction.Run()) {
    return *ended;
  }
  state.extractPercent = kLastPercent;
  stats::StaticWrapper::Instance().Report(L"ExtractZip_Done", L"Success");
  SDK_LOG_INFO("ExtractZip: extraction completed, extracted=%llu bytes",
               static_cast<unsigned long long>(extraction.Written()));
  return ExtractOutcome::Completed;
}

}  // namespace orrin::download
