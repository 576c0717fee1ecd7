/*
 * Builds the package tree below one opened destination folder by stepping from descriptor to
 * descriptor. Walk opens or makes each folder of a path through OpenStep, and Parent keeps the
 * descriptor of the last folder reached so that consecutive entries in one folder skip the walk.
 * CreateFile, MakeLink and SetFolderAttributes then act relative to that parent. Links the package
 * made are remembered so a link later found where a folder should be can be told apart from a
 * foreign one; every failure goes through Fail, which records the errno for LastError.
 */
#include "download/DestinationFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orrin::download {

namespace {

constexpr mode_t kNewFolderMode = 0755;
constexpr mode_t kNewFileMode = 0600;  // until the entry's own bits are given at its end
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string LeafOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string FolderOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

}  // namespace

std::optional<DestinationFolder> DestinationFolder::Open(const std::string& path) {
  // A trailing '/' would make the system follow a link at the last step despite O_NOFOLLOW.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.Valid()) {
    return std::nullopt;
  }
  return DestinationFolder(std::move(root));
}

// The effective user id is taken once; every folder stepped into or given attributes must belong
// to it.
DestinationFolder::DestinationFolder(FileDescriptor root) : root_(std::move(root)), user_(::geteuid()) {}

TreeResult DestinationFolder::Fail(TreeResult result, int error) {
  lastError_ = error;
  return result;
}

TreeResult DestinationFolder::OpenStep(int parent, const std::string& pathSoFar, const std::string& name,
                                       FileDescriptor& opened) {
  // kStepFlags opens with O_PATH, enough to anchor the next openat or mkdirat but not to read or
  // change the folder.
  FileDescriptor step(::openat(parent, name.c_str(), kStepFlags));
  if (!step.Valid() && errno == ENOENT) {
    // EEXIST is tolerated because the folder may appear between the failed open and mkdirat; the
    // second openat decides.
    if (::mkdirat(parent, name.c_str(), kNewFolderMode) != 0 && errno != EEXIST) {
      return Fail(TreeResult::Failed, errno);
    }
    step = FileDescriptor(::openat(parent, name.c_str(), kStepFlags));
  }
  if (!step.Valid()) {
    const int error = errno;
    struct stat info {};
    // Only ENOTDIR (a file at the step) and ELOOP (a link, refused by O_NOFOLLOW) mean something
    // other than a folder is there; any other errno is a plain system failure.
    if (error != ENOTDIR && error != ELOOP) {
      return Fail(TreeResult::Failed, error);
    }
    const bool link = ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    // A link counts as the package's own only when this extraction made a link at exactly
    // pathSoFar; a foreign link or a file is InTheWay.
    return Fail(link && packageLinks_.count(pathSoFar) != 0 ? TreeResult::ThroughPackageLink : TreeResult::InTheWay,
                error);
  }
  struct stat info {};
  if (::fstat(step.Get(), &info) != 0) {
    return Fail(TreeResult::Failed, errno);
  }
  // Ownership is checked on the opened descriptor, so it is the folder actually entered, not one
  // swapped in afterwards.
  if (info.st_uid != user_) {
    return Fail(TreeResult::OtherUsersFolder, EPERM);
  }
  opened = std::move(step);
  return TreeResult::Done;
}

TreeResult DestinationFolder::Walk(const std::string& folder, FileDescriptor& opened) {
  FileDescriptor current;
  size_t start = 0;
  while (start < folder.size()) {
    // Example: "a/b" opens "a" with pathSoFar "a", then "b" with pathSoFar "a/b", each relative to
    // the previous step's descriptor.
    const size_t slash = folder.find('/', start);
    const size_t end = slash == std::string::npos ? folder.size() : slash;
    FileDescriptor next;
    const int parent = current.Valid() ? current.Get() : root_.Get();
    if (const TreeResult result = OpenStep(parent, folder.substr(0, end), folder.substr(start, end - start), next);
        result != TreeResult::Done) {
      return result;
    }
    current = std::move(next);
    start = end + 1;
  }
  opened = std::move(current);  // stays invalid for the destination itself
  return TreeResult::Done;
}

TreeResult DestinationFolder::Parent(const std::string& relative, int& parent, std::string& leaf) {
  leaf = LeafOf(relative);
  const std::string folder = FolderOf(relative);
  if (folder.empty()) {
    parent = root_.Get();
    return TreeResult::Done;
  }
  // The cache is replaced only for a different folder; a failed walk leaves the descriptor closed,
  // so the next call walks again.
  if (!cachedDescriptor_.Valid() || cachedFolder_ != folder) {
    cachedDescriptor_.Close();
    if (const TreeResult result = Walk(folder, cachedDescriptor_); result != TreeResult::Done) {
      return result;
    }
    cachedFolder_ = folder;
  }
  parent = cachedDescriptor_.Get();
  return TreeResult::Done;
}

TreeResult DestinationFolder::Clear(int parent, const std::string& leaf) {
  struct stat info {};
  if (::fstatat(parent, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? TreeResult::Done : Fail(TreeResult::Failed, errno);
  }
  // A folder is never removed, even an empty one, so no entry can replace a folder.
  if (S_ISDIR(info.st_mode)) {
    return Fail(TreeResult::InTheWay, EISDIR);
  }
  if (::unlinkat(parent, leaf.c_str(), 0) != 0 && errno != ENOENT) {
    return Fail(TreeResult::Failed, errno);
  }
  return TreeResult::Done;
}

TreeResult DestinationFolder::MakeFolder(const std::string& relative) {
  FileDescriptor folder;
  return Walk(relative, folder);
}

TreeResult DestinationFolder::CreateFile(const std::string& relative, FileDescriptor& file) {
  int parent = -1;
  std::string leaf;
  if (const TreeResult result = Parent(relative, parent, leaf); result != TreeResult::Done) {
    return result;
  }
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor created(::openat(parent, leaf.c_str(), kFlags, kNewFileMode));
  // On EEXIST the old file or link is removed and creation is tried exactly once more.
  if (!created.Valid() && errno == EEXIST) {
    if (const TreeResult result = Clear(parent, leaf); result != TreeResult::Done) {
      return result;
    }
    created = FileDescriptor(::openat(parent, leaf.c_str(), kFlags, kNewFileMode));
  }
  if (!created.Valid()) {
    // Something made in the moment between the removal and the creation is in the way too.
    return Fail(errno == EEXIST ? TreeResult::InTheWay : TreeResult::Failed, errno);
  }
  // A file now stands where a package link may have been, so that path no longer counts as one for
  // ThroughPackageLink.
  packageLinks_.erase(relative);
  file = std::move(created);
  return TreeResult::Done;
}

TreeResult DestinationFolder::MakeLink(const std::string& relative, const std::string& target) {
  int parent = -1;
  std::string leaf;
  if (const TreeResult result = Parent(relative, parent, leaf); result != TreeResult::Done) {
    return result;
  }
  if (::symlinkat(target.c_str(), parent, leaf.c_str()) != 0) {
    if (errno != EEXIST) {
      return Fail(TreeResult::Failed, errno);
    }
    if (const TreeResult result = Clear(parent, leaf); result != TreeResult::Done) {
      return result;
    }
    if (::symlinkat(target.c_str(), parent, leaf.c_str()) != 0) {
      return Fail(errno == EEXIST ? TreeResult::InTheWay : TreeResult::Failed, errno);
    }
  }
  // Recorded so that a later entry stepping through this link is reported as ThroughPackageLink
  // rather than InTheWay.
  packageLinks_.insert(relative);
  return TreeResult::Done;
}

TreeResult DestinationFolder::SetFolderAttributes(const std::string& relative, mode_t mode, const timespec& modified) {
  int parent = -1;
  std::string leaf;
  if (const TreeResult result = Parent(relative, parent, leaf); result != TreeResult::Done) {
    return result;
  }
  // fchmod and futimens need a descriptor opened for reading, not with O_PATH.
  FileDescriptor folder(::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.Valid()) {
    return Fail(errno == ENOTDIR || errno == ELOOP ? TreeResult::InTheWay : TreeResult::Failed, errno);
  }
  if (::fstat(folder.Get(), &info) != 0) {
    return Fail(TreeResult::Failed, errno);
  }
  if (info.st_uid != user_) {
    return Fail(TreeResult::OtherUsersFolder, EPERM);
  }
  // futimens takes the access time first and the modification time second; both get `modified`.
  const std::array<timespec, 2> times = {modified, modified};
  if (::fchmod(folder.Get(), mode) != 0 || ::futimens(folder.Get(), times.data()) != 0) {
    return Fail(TreeResult::Failed, errno);
  }
  return TreeResult::Done;
}

}  // namespace orrin::download
