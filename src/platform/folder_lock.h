// One writer per folder: a lock that a process holds on a folder for as
// long as it writes into it, given back when the object ends or the process
// ends in any way (a kill included), since the system holds it for the
// process. Linux: flock on the folder itself. Windows: a named mutex whose
// name is the folder's volume serial number and file ID, so that every path
// to the folder (a link, another letter case) meets the same lock.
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
  static std::optional<FolderLock> Take(const std::filesystem::path& folder, bool wait);

  FolderLock(FolderLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

}  // namespace platform
