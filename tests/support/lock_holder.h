// A child process that holds a file open and locked, the way another program
// that has the file open looks to us, until the object goes out of scope.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace testing_support {

class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path, bool exclusive = true);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t child_ = -1;
  int release_fd_ = -1;
};

}  // namespace testing_support
