#pragma once
// A ZIP skin package ("GameSdk.ui") read whole into memory and unpacked from there with minizip.
// Entry names are matched exactly (case-sensitive, '/' separated), as files in a skin folder are.
//
// Threading: a package is immutable once open and may be read from any thread at once; each read
// opens its own view of the bytes. Open keeps one copy per path and reads the file again when its
// size or modification time changed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrin::kit {

class SkinPackage {
 public:
  // The package at `path`; null, with the reason in `error`, when it cannot be read or is no ZIP.
  [[nodiscard]] static std::shared_ptr<const SkinPackage> Open(const std::string& path, std::string* error = nullptr);
  // A package from bytes already in memory; `name` appears in messages.
  [[nodiscard]] static std::shared_ptr<const SkinPackage> FromBytes(std::string bytes, std::string name,
                                                                    std::string* error = nullptr);

  // The unpacked content of `entry`; nothing when absent or damaged (a CRC mismatch included).
  [[nodiscard]] std::optional<std::string> Read(std::string_view entry) const;
  [[nodiscard]] std::vector<std::string> EntryNames() const;
  [[nodiscard]] const std::string& Name() const { return name_; }

  SkinPackage(std::shared_ptr<const std::string> bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}

 private:
  std::shared_ptr<const std::string> bytes_;
  std::string name_;
};

}  // namespace orrin::kit
