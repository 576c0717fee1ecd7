#pragma once

// The game package the server hands out for the downloader: a real ZIP archive with nested folders
// (without their own entries), a folder entry, empty files, a text file, a 1,000-byte file and
// the game "brumvel.exe", a small shell program that appends a line to "brumvel_started.txt"
// beside itself each time it starts. Optional padding (stored, a byte pattern) makes the package
// as large as a benchmark needs, in one file or spread over several.
//
// Packages are written once per description into the data folder and served from there, so a
// large one costs its generation only once. Thread-safe: one mutex around the generation.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace orrin::accountserver {

struct GamePackageShape {
  int version = 1;            // another version is another package (other content and size)
  uint64_t paddingBytes = 0;  // bytes of padding in all
  uint32_t paddingFiles = 1;  // how many files the padding is spread over (at least 1)
};

// The name the marker file has, beside the game.
inline constexpr const char* kGameMarkerFile = "brumvel_started.txt";

class GamePackages {
 public:
  explicit GamePackages(std::filesystem::path folder);
  // The path of the package described by `shape`, written first when absent; empty on failure.
  [[nodiscard]] std::filesystem::path Ensure(const GamePackageShape& shape);

 private:
  std::filesystem::path m_folder;
  std::mutex m_mutex;  // guards the generation of files in m_folder
};

// Writes the package described by `shape` to `path`. False (file removed) on failure.
bool WriteGamePackage(const std::filesystem::path& path, const GamePackageShape& shape);

}  // namespace orrin::accountserver
