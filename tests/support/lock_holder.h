// A child process that holds a file open and locked, the way another program
// that has the file open looks to us, until the object goes out of scope.
#pragma once

#include <cstdint>
#include <filesystem>

namespace testing_support {

// Whether a file in `folder` that another process merely has open (no
// lock) can be told from a free one: always on Windows; on Linux where the
// file system grants write leases (some, such as the overlay file systems of
// older kernels, never do, and then only a lock keeps a file).
bool PlainOpenIsSeen(const std::filesystem::path& folder);

class LockHolder {
 public:
  enum class Hold {
    // Open for reading and writing, nobody else allowed in (flock LOCK_EX on
    // Linux, share mode 0 on Windows).
    Exclusive,
    // Open for reading, others allowed to read (LOCK_SH, FILE_SHARE_READ).
    Shared,
    // Only open, no lock taken: a viewer or a script that reads the file
    // (on Windows the same as Shared, the way such programs open files there).
    OpenForReading,
  };

  // exclusive: Hold::Exclusive, else Hold::Shared.
  explicit LockHolder(const std::filesystem::path& path, bool exclusive = true)
      : LockHolder(path, exclusive ? Hold::Exclusive : Hold::Shared) {}
  LockHolder(const std::filesystem::path& path, Hold hold);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
#ifdef _WIN32
  void Release();
  // The helper program hold_file.exe beside the test program, and the write
  // end of its standard input: closing it lets the helper go.
  std::intptr_t process_ = 0;
  std::intptr_t release_ = 0;
#else
  int child_ = -1;
  int release_fd_ = -1;
#endif
};

}  // namespace testing_support
