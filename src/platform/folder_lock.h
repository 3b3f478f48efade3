// One writer per folder: a lock that a process holds on a folder for as
// long as it writes into it, given back when the object ends or the process
// ends in any way (a kill included), since the system holds it for the
// process. Linux: flock on the folder itself. Windows: a named mutex whose
// name is the folder's volume serial number and file ID, so that every path
// to the folder (a link, another letter case) meets the same lock.
//
// The lock is the folder's, not its path's: a folder removed or renamed and
// another made at the path meanwhile is another folder. Whoever locks a path
// asks Names once the lock is theirs, and locks again when it says no.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

class FolderLock {
 public:
  // Takes the lock of an existing folder. Without `wait`, nothing when
  // another process holds it; with it, waits until it is free. Raises an
  // Exception naming the folder and the system's reason when the folder
  // cannot be locked at all (missing, no access).
  // A stop asked for while it waits (stop_request.h) ends the wait with
  // Stopped.
  static std::optional<FolderLock> Take(const std::filesystem::path& folder, bool wait);

  // Whether the path still names the folder locked (device and inode; the
  // volume and file ID on Windows).
  bool Names(const std::filesystem::path& folder) const;

  FolderLock(FolderLock&& other) noexcept : handle_(other.handle_), volume_(other.volume_), file_(other.file_) {
    other.handle_ = kNone;
  }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  FolderLock(std::intptr_t handle, std::uint64_t volume, std::uint64_t file)
      : handle_(handle), volume_(volume), file_(file) {}
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  // The identity of the folder locked.
  std::uint64_t volume_ = 0;
  std::uint64_t file_ = 0;
};

}  // namespace platform
