/*
 * Builds the downloadable game ZIP with minizip and keeps it on disk. WriteEntries adds the fixed
 * files through AddBytes, then a folder entry, then the padding through AddPadding.
 * WriteGamePackage opens and closes the archive around that and deletes the file on any failure.
 * GamePackages::Ensure names each package after its shape, writes it under a ".part" name and
 * renames it into place under one mutex, so a package only appears under its final name when
 * complete.
 */
#include "GamePackage.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace orrin::accountserver {
namespace {

// The version-made-by field; readers honour the Unix mode in the high 16 bits of external_fa only
// when this names a Unix host.
constexpr uLong kMadeOnUnix = (3u << 8) | 30u;
// Padding is generated and written in pieces of at most this many bytes, so memory stays bounded
// however large the package.
constexpr size_t kPaddingChunk = 1 << 20;
constexpr uint64_t kStoreAbove = 64 * 1024;  // larger files are stored, smaller ones deflated

struct ZipFileCloser {
  // Used only to close the archive when a scope is left early; the normal path releases the handle
  // and closes it itself to see the result.
  void operator()(void* file) const { zipClose(file, nullptr); }
};

struct Entry {
  std::string name;
  unsigned mode = 0100644;
};

zip_fileinfo InfoFor(unsigned mode) {
  zip_fileinfo info{};
  // A fixed timestamp on every entry, so the same shape always yields the same archive bytes.
  info.tmz_date.tm_year = 2026;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  info.external_fa = static_cast<uLong>(mode) << 16;
  return info;
}

bool OpenEntry(zipFile zip, const Entry& entry, bool store) {
  const zip_fileinfo info = InfoFor(entry.mode);
  // Method 0 stores the entry; otherwise raw deflate (negative window bits). The final 1 asks for
  // ZIP64 records, which the larger padding files can need.
  return zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 store ? 0 : Z_DEFLATED, store ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, 0, 1) == ZIP_OK;
}

bool AddBytes(zipFile zip, const Entry& entry, const std::string& content) {
  if (!OpenEntry(zip, entry, content.size() > kStoreAbove)) return false;
  // Nothing is written for empty content; the entry is still closed even when the write failed,
  // and both results count.
  const bool written =
      content.empty() || zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK;
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// `length` bytes of the padding pattern, which differs between versions and files.
bool AddPadding(zipFile zip, const Entry& entry, uint64_t length, uint64_t seed) {
  if (!OpenEntry(zip, entry, length > kStoreAbove)) return false;
  std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(length, kPaddingChunk)));
  bool written = true;
  for (uint64_t done = 0; done < length && written;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(length - done, chunk.size()));
    for (size_t i = 0; i < part; ++i) {
      // Each byte depends on its offset in the file and on the seed, so the pattern differs
      // between files and versions. It restarts from each chunk's offset, so it runs on across
      // chunks.
      chunk[i] = static_cast<char>(((done + i) * 131 + seed * 7) % 251);
    }
    written = zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(part)) == ZIP_OK;
    done += part;
  }
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

std::string GameProgram(int version) {
  return "#!/bin/sh\n"
         "# Brumvel: Skyreach, version " +
         std::to_string(version) +
         ": leaves a line beside itself when started.\n"
         "echo \"started version " +
         std::to_string(version) + "\" >> \"$(dirname \"$0\")/" + kGameMarkerFile + "\"\n";
}

bool WriteEntries(zipFile zip, const GamePackageShape& shape) {
  // The 1,000-byte file's content shifts with the version, so every version's map file differs
  // too.
  std::string thousand(1000, '\0');
  for (size_t i = 0; i < thousand.size(); ++i)
    thousand[i] = static_cast<char>((i * 7 + static_cast<size_t>(shape.version)) % 256);
  if (!AddBytes(zip, {"brumvel.exe", 0100755}, GameProgram(shape.version))) return false;
  if (!AddBytes(zip, {"readme.txt"}, "Brumvel: Skyreach, package version " + std::to_string(shape.version) + "\n"))
    return false;
  if (!AddBytes(zip, {"data/maps/a.bin"}, thousand)) return false;
  // Each version is a different size: 100 bytes more per version, of a pattern deflate cannot shrink.
  std::string versionBytes(static_cast<size_t>(std::max(shape.version, 0)) * 100, '\0');
  // The xorshift seed is fixed, so version n's bytes are the first n * 100 bytes of every later
  // version's.
  uint32_t seed = 2463534242u;
  for (char& byte : versionBytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<char>(seed & 0xff);
  }
  if (!AddBytes(zip, {"data/version.bin"}, versionBytes)) return false;
  if (!AddBytes(zip, {"data/empty.dat"}, "")) return false;
  if (!AddBytes(zip, {"logs/first.log"}, "")) return false;
  // A folder entry is opened stored with a directory mode and closed with no data.
  if (!OpenEntry(zip, {"saves/", 040755}, true) || zipCloseFileInZip(zip) != ZIP_OK) return false;
  if (shape.paddingBytes == 0) return true;
  const uint32_t files = std::max<uint32_t>(shape.paddingFiles, 1);
  const uint64_t each = shape.paddingBytes / files;
  for (uint32_t file = 0; file < files; ++file) {
    // The last file takes the remainder: 10 bytes over 3 files gives 3, 3 and 4.
    const uint64_t length = file + 1 == files ? shape.paddingBytes - each * (files - 1) : each;
    // Several files are grouped a hundred per folder: file 0 to 99 in "data/pack/0", file 100 in
    // "data/pack/1".
    const std::string name = files == 1
                                 ? std::string("data/payload.bin")
                                 : "data/pack/" + std::to_string(file / 100) + "/f" + std::to_string(file) + ".bin";
    if (!AddPadding(zip, {name}, length, static_cast<uint64_t>(shape.version) * 1000003u + file)) return false;
  }
  return true;
}

}  // namespace

bool WriteGamePackage(const std::filesystem::path& path, const GamePackageShape& shape) {
  bool written = false;
  {
    // APPEND_STATUS_CREATE makes a new archive at the path.
    std::unique_ptr<void, ZipFileCloser> zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE));
    if (!zip) return false;
    written = WriteEntries(zip.get(), shape);
    // release() hands the handle over so the unique_ptr does not close it a second time.
    written = zipClose(zip.release(), nullptr) == ZIP_OK && written;
  }
  if (!written) {
    std::error_code ignored;
    // An incomplete archive is deleted; a removal error is ignored because the result is false
    // anyway.
    std::filesystem::remove(path, ignored);
  }
  return written;
}

GamePackages::GamePackages(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path GamePackages::Ensure(const GamePackageShape& shape) {
  // paddingFiles is clamped the same way WriteEntries clamps it, so 0 and 1 name the same package.
  const std::string name = "package-v" + std::to_string(shape.version) + "-" + std::to_string(shape.paddingBytes) +
                           "-" + std::to_string(std::max<uint32_t>(shape.paddingFiles, 1)) + ".zip";
  const std::filesystem::path path = m_folder / name;
  std::lock_guard guard(m_mutex);
  std::error_code error;
  // Checked under the lock, so two requests for an absent package generate it once; the second
  // finds the renamed file.
  if (std::filesystem::exists(path, error)) return path;
  std::filesystem::create_directories(m_folder, error);
  const std::filesystem::path partial = m_folder / (name + ".part");
  if (!WriteGamePackage(partial, shape)) return {};
  std::filesystem::rename(partial, path, error);
  // An empty path on a failed rename; the ".part" file is then left behind and written over next
  // time.
  return error ? std::filesystem::path() : path;
}

}  // namespace orrin::accountserver
