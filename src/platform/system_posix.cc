// The POSIX (Linux) half of the operating-system calls.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

namespace platform {
namespace {

int CloseRetryingNothing(int fd) {
  // close() must not be retried on EINTR on Linux: the descriptor is gone.
  return ::close(fd);
}

}  // namespace

std::string SystemErrorText(int error_code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_code, buffer, sizeof buffer);
  return TrimSystemText(text ? text : "");
}

std::filesystem::path ExeName() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

// Linux has no ANSI code page: text files are written as plain bytes, and the
// program's own lines are ASCII, which every reader takes as it is.
unsigned AnsiCodePage() { return 0; }

// Linux terminals take the bytes as they come.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

ExclusiveFile ExclusiveFile::Create(const std::filesystem::path& path) {
  // No O_TRUNC here: the file is truncated only once the lock is ours.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw EFCreateError(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    CloseRetryingNothing(fd);
    throw EFCreateError(path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    // A pipe or a device would take the bytes somewhere else, or block.
    CloseRetryingNothing(fd);
    throw EFCreateError(path, S_ISDIR(info.st_mode) ? EISDIR : EPERM);
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    CloseRetryingNothing(fd);
    throw EFCreateError(path, error);
  }
  if (::ftruncate(fd, 0) != 0) {
    const int error = errno;
    CloseRetryingNothing(fd);
    throw EFCreateError(path, error);
  }
  // O_NONBLOCK stays set: it only guarded the open, and regular files ignore it.
  return ExclusiveFile(fd);
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kClosed;
}

ExclusiveFile::~ExclusiveFile() {
  if (handle_ != kClosed) CloseRetryingNothing(static_cast<int>(handle_));
}

void ExclusiveFile::Write(const void* data, std::size_t size) {
  const int fd = static_cast<int>(handle_);
  auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t request =
        std::min<std::size_t>(size, std::numeric_limits<ssize_t>::max() / 2);
    const ssize_t written = ::write(fd, bytes, request);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError();
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void ExclusiveFile::Close() {
  const int fd = static_cast<int>(handle_);
  handle_ = kClosed;
  if (CloseRetryingNothing(fd) != 0 && errno != EINTR) throw EWriteError();
}

std::vector<std::uint8_t> ReadFileShared(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a fifo from holding the open until a writer comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(path, errno);
  struct FdCloser {
    int fd;
    ~FdCloser() { CloseRetryingNothing(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EFOpenError(path, errno);
  if (!S_ISREG(info.st_mode)) throw EFOpenError(path, S_ISDIR(info.st_mode) ? EISDIR : EPERM);
  int locked;
  do {
    locked = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) throw EFOpenError(path, errno);

  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    throw EFOpenError(path, ENOMEM);
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // The file may have grown since fstat: look for more.
      std::uint8_t probe;
      const ssize_t extra = ::read(fd, &probe, 1);
      if (extra < 0 && errno == EINTR) continue;
      if (extra < 0) throw EFOpenError(path, errno);
      if (extra == 0) break;
      bytes.push_back(probe);
      bytes.resize(bytes.size() + 65536);
      filled += 1;
      continue;
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EFOpenError(path, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform
