#include "platform/folder_handle_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The longest path a call takes, its terminating NUL left out.
constexpr std::size_t kLongestPath = PATH_MAX - 1;

// Closes the descriptor, keeping errno as it was: the error to tell is the
// one that came before.
void CloseKeepingError(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

FolderHandle::~FolderHandle() {
  // After the call made through the handle: its errno is the one to tell.
  if (fd_ >= 0) CloseKeepingError(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle FolderHandle::Open(const std::string& path, int flags) {
  // Piece by piece, each cut at a separator and short enough for one call;
  // each piece is taken from the folder the one before it opened, as the
  // kernel itself would walk the whole path (links followed, ".." from the
  // folder reached).
  int folder = AT_FDCWD;
  std::size_t at = 0;
  for (;;) {
    const std::size_t rest = path.size() - at;
    if (rest <= kLongestPath) {
      const int fd = ::openat(folder, rest == 0 ? "." : path.c_str() + at, flags | O_DIRECTORY | O_CLOEXEC);
      if (folder != AT_FDCWD) CloseKeepingError(folder);
      return FolderHandle(fd);
    }
    const std::size_t cut = path.rfind('/', at + kLongestPath - 1);
    if (cut == std::string::npos || cut < at) {
      // One name longer than any file system allows.
      if (folder != AT_FDCWD) ::close(folder);
      errno = ENAMETOOLONG;
      return FolderHandle();
    }
    // A cut at the first character is the root; a second separator in a
    // row stands for the folder already reached.
    const std::string piece = cut > at ? path.substr(at, cut - at) : at == 0 ? "/" : ".";
    const int next = ::openat(folder, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder != AT_FDCWD) CloseKeepingError(folder);
    if (next < 0) return FolderHandle();
    folder = next;
    at = cut + 1;
  }
}

AtPath::AtPath(const std::filesystem::path& path) : path_(path.c_str()), folder_(AT_FDCWD) {
  const std::string& text = path.native();
  if (text.size() <= kLongestPath) return;
  std::size_t end = text.size();
  while (end > 1 && text[end - 1] == '/') --end;
  const std::size_t slash = text.rfind('/', end - 1);
  // A relative path of one name that long: no file system holds it.
  if (slash == std::string::npos) {
    folder_ = -1;
    error_ = ENAMETOOLONG;
    return;
  }
  name_ = text.substr(slash + 1, end - slash - 1);
  handle_ = FolderHandle::Open(slash == 0 ? std::string("/") : text.substr(0, slash), O_PATH);
  if (!handle_.Holds()) {
    folder_ = -1;
    error_ = errno;
    return;
  }
  folder_ = handle_.Fd();
}

namespace {

// -1 with errno set to why the folder could not be reached, else 0.
int Unreached(const AtPath& at) {
  errno = at.Error();
  return -1;
}

}  // namespace

int OpenAt(const std::filesystem::path& path, int flags, mode_t mode) {
  const AtPath at(path);
  if (!at.Reached()) return Unreached(at);
  return ::openat(at.Folder(), at.Name(), flags, mode);
}

int StatAt(const std::filesystem::path& path, struct stat* info, int flags) {
  const AtPath at(path);
  if (!at.Reached()) return Unreached(at);
  return ::fstatat(at.Folder(), at.Name(), info, flags);
}

int UnlinkAt(const std::filesystem::path& path, int flags) {
  const AtPath at(path);
  if (!at.Reached()) return Unreached(at);
  return ::unlinkat(at.Folder(), at.Name(), flags);
}

int MkdirAt(const std::filesystem::path& path, mode_t mode) {
  const AtPath at(path);
  if (!at.Reached()) return Unreached(at);
  return ::mkdirat(at.Folder(), at.Name(), mode);
}

int RenameAt(const std::filesystem::path& from, const std::filesystem::path& to) {
  const AtPath source(from);
  if (!source.Reached()) return Unreached(source);
  const AtPath target(to);
  if (!target.Reached()) return Unreached(target);
  return ::renameat(source.Folder(), source.Name(), target.Folder(), target.Name());
}

int LinkAt(const std::filesystem::path& existing, const std::filesystem::path& name) {
  const AtPath source(existing);
  if (!source.Reached()) return Unreached(source);
  const AtPath target(name);
  if (!target.Reached()) return Unreached(target);
  return ::linkat(source.Folder(), source.Name(), target.Folder(), target.Name(), 0);
}

DIR* OpenDirAt(const std::filesystem::path& path) {
  FolderHandle folder = FolderHandle::Open(path.native(), O_RDONLY);
  if (!folder.Holds()) return nullptr;
  DIR* dir = ::fdopendir(folder.Fd());
  // fdopendir owns the descriptor from here on; a failure leaves it ours.
  if (dir != nullptr) folder.Release();
  return dir;
}

}  // namespace platform
