// Paths longer than Linux takes in one call (PATH_MAX, 4096 bytes with the
// terminating NUL), reached through an open handle of their folder.
//
// The kernel refuses a path of PATH_MAX bytes or more in every call that
// takes one, though a folder may nest deeper than that: an export folder
// whose own path fits the limit holds files whose paths do not, and the
// staging folder inside it adds a name more. Every call of the POSIX half
// that takes a path goes through the functions below: a path that fits goes
// to the system as it is (no call more than before), a longer one as the
// *at call relative to a handle of its folder, which is opened in pieces
// that each fit the limit. Messages keep naming the full path; only the
// system is given it in two parts.
//
// Each function returns what its system call returns, with errno set on a
// failure, the opening of the folder's handle included (ENOENT for a folder
// that is missing, ENOTDIR for a part that is no folder).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

// A folder's handle opened by a path of any length, closed when it ends.
// Holds nothing (Open gives -1, errno set) when the folder cannot be opened.
class FolderHandle {
 public:
  // `flags` as open's, O_DIRECTORY and O_CLOEXEC added; the parts of the
  // path above the last piece are opened with O_PATH (search permission is
  // all they need).
  static FolderHandle Open(const std::string& path, int flags);

  FolderHandle() = default;
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  bool Holds() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The descriptor handed over to the caller, who closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  explicit FolderHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A path as the *at calls take it: AT_FDCWD and the path itself where it
// fits the limit, else its folder's handle and its last name. Folder() is -1
// (Error() saying why) when that folder cannot be opened.
class AtPath {
 public:
  explicit AtPath(const std::filesystem::path& path);
  int Folder() const { return folder_; }
  const char* Name() const { return name_.empty() ? path_ : name_.c_str(); }
  bool Reached() const { return folder_ != -1; }
  int Error() const { return error_; }

 private:
  const char* path_;
  std::string name_;
  FolderHandle handle_;
  int folder_;
  int error_ = 0;
};

int OpenAt(const std::filesystem::path& path, int flags, mode_t mode = 0);
// fstatat's flags: 0 follows a link, AT_SYMLINK_NOFOLLOW does not.
int StatAt(const std::filesystem::path& path, struct stat* info, int flags);
int UnlinkAt(const std::filesystem::path& path, int flags);
int MkdirAt(const std::filesystem::path& path, mode_t mode);
int RenameAt(const std::filesystem::path& from, const std::filesystem::path& to);
// linkat without AT_SYMLINK_FOLLOW: a link gets the second name itself.
int LinkAt(const std::filesystem::path& existing, const std::filesystem::path& name);
// The folder opened for reading its entries; null (errno set) when it
// cannot be.
DIR* OpenDirAt(const std::filesystem::path& path);

}  // namespace platform
