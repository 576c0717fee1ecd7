/*
 * Creates a uniquely named folder with mkdtemp and removes it recursively on destruction, ignoring
 * errors; also reads and writes whole files in binary mode.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orrin::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orrin-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so pattern holds the created path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace orrin::test
