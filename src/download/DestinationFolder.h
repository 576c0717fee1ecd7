#pragma once
// Creates the package's folders, files and links below the destination folder through folder
// descriptors only, so that no path is ever resolved twice.
//
// The destination is opened once (it must be a real folder, not a link). Every step below it is
// opened relative to the descriptor of the folder above with O_NOFOLLOW | O_DIRECTORY, and files,
// folders and links are made with openat, mkdirat and symlinkat relative to their folder's
// descriptor. Another local user who swaps a folder for a link while the package is unpacked
// therefore cannot send a write outside the destination: the swapped step fails instead of being
// followed. A folder in the way must belong to this process's user; one of another user, or a link
// or a file where a folder should be, stops the extraction. An existing file at a target is removed
// and a new one made with O_CREAT | O_EXCL | O_NOFOLLOW, never written through; the same holds for a
// link at a target, which is replaced, not followed.
//
// Threading: one thread (the download worker); the object owns its descriptors.

#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "download/FileDescriptor.h"

namespace orrin::download {

enum class TreeResult {
  Done,
  // A link that this package made earlier is where a folder should be: a later entry would be
  // written through it. The package is at fault.
  ThroughPackageLink,
  // A link or a file of someone else where a folder should be, or a folder where a file or link
  // should be.
  InTheWay,
  OtherUsersFolder,  // a folder on the way belongs to another user
  Failed,            // the system refused (errno tells why): no space, no permission, ...
};

class DestinationFolder {
 public:
  // Opens `path` (without a trailing separator). Nothing, with errno set, when it is not a real
  // folder or cannot be opened.
  [[nodiscard]] static std::optional<DestinationFolder> Open(const std::string& path);

  // `relative` is a path below the destination with '/' separators, checked by SafeEntryPath.
  // Makes the folder and its missing parents.
  [[nodiscard]] TreeResult MakeFolder(const std::string& relative);
  // Makes the file's missing parents and a new empty file, open for writing, in `file`.
  [[nodiscard]] TreeResult CreateFile(const std::string& relative, FileDescriptor& file);
  // Makes the link's missing parents and the link with the content `target`.
  [[nodiscard]] TreeResult MakeLink(const std::string& relative, const std::string& target);
  // Gives an existing folder its permission bits and modification time (also its access time).
  [[nodiscard]] TreeResult SetFolderAttributes(const std::string& relative, mode_t mode, const timespec& modified);

  // The errno of the last step that gave Failed or InTheWay.
  [[nodiscard]] int LastError() const { return lastError_; }

 private:
  explicit DestinationFolder(FileDescriptor root);
  // Opens (with `create`, makes) each folder of `folder` in turn; the last one's descriptor, opened
  // with O_PATH, goes to `opened`.
  TreeResult Walk(const std::string& folder, FileDescriptor& opened);
  TreeResult OpenStep(int parent, const std::string& pathSoFar, const std::string& name, FileDescriptor& opened);
  // The descriptor of the folder that holds `relative`, made when missing; its last component in
  // `leaf`. The last such folder is kept open for the next entry, which usually shares it.
  TreeResult Parent(const std::string& relative, int& parent, std::string& leaf);
  // Removes a file or link at `leaf` so that a new one can take its place; InTheWay for a folder.
  TreeResult Clear(int parent, const std::string& leaf);
  TreeResult Fail(TreeResult result, int error);

  FileDescriptor root_;
  std::string cachedFolder_;
  FileDescriptor cachedDescriptor_;
  std::unordered_set<std::string> packageLinks_;  // the links this extraction made
  uid_t user_;
  int lastError_ = 0;
};

}  // namespace orrin::download
