#pragma once
// The file that keeps the base machine identifier between runs, so that the identifier stays the
// same even when a descriptor it was derived from changes (an adapter added or removed).
//
// The file is "OrrinGameSDK/mid" under the user's cache folder ($XDG_CACHE_HOME, else
// $HOME/.cache). It holds the identifier's text and nothing else. Writes replace the file
// atomically, so a reader in another process never sees half an identifier.

#include <string>

namespace orrin::platform {

class MachineIdCache {
 public:
  // The cache file at `path`; an empty path is a cache that holds nothing and keeps nothing.
  explicit MachineIdCache(std::string path);
  // The cache file of the current user, from the environment as it is now.
  [[nodiscard]] static MachineIdCache ForCurrentUser();
  // Where ForCurrentUser() keeps the file; empty when neither variable names an absolute folder.
  [[nodiscard]] static std::string DefaultPath();

  // The file's content (at most a few hundred bytes are read); empty when there is none.
  [[nodiscard]] std::string Read() const;
  // Replaces the file's content with `value`, creating the folders. False when it cannot.
  [[nodiscard]] bool Write(const std::string& value) const;

  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orrin::platform
