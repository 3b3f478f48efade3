// The POSIX (Linux) half of the operating-system calls.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/console_output.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_handle_posix.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/seams.h"
#include "platform/stop_request.h"
#include "platform/system.h"

namespace platform {
namespace {

// One write request moves at most this many bytes, well below SSIZE_MAX.
constexpr std::size_t kMaxRequest = std::size_t{1} << 30;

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

std::filesystem::path ExeName() { return ExeNameFromLink("/proc/self/exe"); }

std::filesystem::path ExeNameFromLink(const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink(link, error);
  if (error || !path.is_absolute()) {
    // Without /proc (a chroot, a container without it) there is no other
    // sound way to the program's own file; argv[0] or the working folder
    // would put the export folder somewhere the user never chose.
    throw Exception("Cannot read the program's own path from \"" + link.string() + "\". " +
                    SystemErrorText(error ? error.value() : EINVAL));
  }
  // The kernel adds " (deleted)" once the file has been removed or replaced
  // (an upgrade puts a new file in its place). The folder may still be there,
  // but what stands at that path now is not this program; a file that really
  // has this name is taken as it is.
  static constexpr std::string_view kDeleted = " (deleted)";
  const std::string& text = path.native();
  if (text.size() > kDeleted.size() && text.ends_with(kDeleted) &&
      !std::filesystem::exists(path, error)) {
    throw Exception("The program's own file \"" + text.substr(0, text.size() - kDeleted.size()) +
                    "\" was deleted or replaced after the program started");
  }
  return path;
}

// Linux has no ANSI code page: text files are written as plain bytes, and the
// program's own lines are ASCII, which every reader takes as it is.
unsigned AnsiCodePage() { return 0; }

// Linux terminals take the bytes as they come.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

bool IsConsole(StandardStream /*stream*/) { return false; }

bool WriteConsoleText(StandardStream stream, std::string_view utf8) {
  const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  while (!utf8.empty()) {
    const ssize_t written = ::write(fd, utf8.data(), utf8.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    utf8.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (StatAt(path, &status, 0) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path) {
  struct stat status {};
  if (StatAt(path, &status, 0) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::string RemoveFile(const std::filesystem::path& path) {
  if (UnlinkAt(path, 0) != 0) return SystemErrorText(errno);
  FileStepDone(FileStep::Removed, path);
  return {};
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (RenameAt(from, to) != 0) return errno;
  FileStepDone(FileStep::Renamed, to);
  return 0;
}

int LinkAside(const std::filesystem::path& existing, const std::filesystem::path& aside) {
  // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
  if (LinkAt(existing, aside) != 0) return errno;
  FileStepDone(FileStep::Linked, aside);
  return 0;
}

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = OpenDirAt(folder);
  if (dir == nullptr) return entries;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{name, entry->d_type == DT_DIR, entry->d_type == DT_REG};
    // The entry's type comes with its name from most file systems; the
    // others leave it to a look at the entry itself.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        found.folder = S_ISDIR(info.st_mode);
        found.regular_file = S_ISREG(info.st_mode);
      }
    }
    entries.push_back(std::move(found));
  }
  ::closedir(dir);
  return entries;
}

bool EntryExists(const std::filesystem::path& path) {
  struct stat info {};
  return StatAt(path, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool RemoveEmptyFolder(const std::filesystem::path& path) { return UnlinkAt(path, AT_REMOVEDIR) == 0; }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessRunning(unsigned long process_id) {
  const auto pid = static_cast<pid_t>(process_id);
  if (pid <= 0 || static_cast<unsigned long>(pid) != process_id) return false;
  // EPERM: it runs, under another user.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// The text of a file that another process has open. EAGAIN is what the
// kernel itself answers, both when it refuses the write lease because of the
// other descriptor and when it refuses our flock because of another lock, so
// the user reads the same sentence however the other program holds the file
// and whichever check this file system allows. EBUSY ("Device or resource
// busy") would speak of devices, ETXTBSY of a running program's file.
constexpr int kFileBusy = EAGAIN;

// A write lease makes the kernel send SIGIO to its holder when somebody else
// opens the file, and SIGIO ends a process by default. The lease is held for
// a moment only and its break needs no answer (we give it back at once), so
// the signal is ignored, unless the program has a handler of its own for it.
void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGIO, &ignore, nullptr);
    }
  });
}

int SetLease(int fd, int type) {
  int result;
  do {
    result = ::fcntl(fd, F_SETLEASE, type);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Whether write leases are granted on the file system of `folder` at all,
// tried once per file system on a nameless file of our own that nobody else
// can have open. Some file systems (overlay file systems of older kernels)
// answer EAGAIN to every write lease, which would otherwise read as "busy"
// for every file. Where no nameless file can be made the answer is no.
bool LeasesGrantedOn(const std::filesystem::path& folder, dev_t device) {
  static std::mutex mutex;
  static std::map<dev_t, bool> known;
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = known.find(device); found != known.end()) return found->second;
  bool granted = false;
  const int probe = OpenAt(folder.empty() ? std::filesystem::path(".") : folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe >= 0) {
    granted = SetLease(probe, F_WRLCK) == 0;
    if (granted) SetLease(probe, F_UNLCK);
    CloseRetryingNothing(probe);
  }
  known.emplace(device, granted);
  return granted;
}

void (*while_lease_held)(const std::filesystem::path&) = nullptr;

}  // namespace

void SetWhileLeaseHeldForTesting(void (*hook)(const std::filesystem::path& path)) {
  while_lease_held = hook;
}

namespace {

// Closes the descriptor on the way out of a failed Create; the one that is
// handed over is let go first (fd = -1).
struct FailureCloser {
  int fd;
  ~FailureCloser() {
    if (fd >= 0) CloseRetryingNothing(fd);
  }
};

// Takes the exclusive lock of a file we hold open; raises the busy error
// when another program holds it.
void LockExclusively(int fd, const std::filesystem::path& path) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) throw EFCreateError(path, errno == EWOULDBLOCK ? kFileBusy : errno);
}

}  // namespace

namespace {

// The path the messages name.
const std::filesystem::path& Shown(const std::filesystem::path& path, const std::filesystem::path& shown) {
  return shown.empty() ? path : shown;
}

// Opens the file at the name for the checks a replacement must pass: a
// regular file we may write, and, where the write lease is granted, held by
// nobody else (*leased tells whether it was; it is still held then). -1
// when there is nothing to check: no file at the name, or a symbolic link
// (replaced, never followed). Raises the refusal otherwise; nothing has
// changed then.
int OpenExisting(const std::filesystem::path& path, const std::filesystem::path& shown, bool* leased) {
  *leased = false;
  // O_RDWR asks for the right to write, so that a file the user may not
  // write is refused as ever, though the rename alone would replace it;
  // O_NOFOLLOW leaves a link alone; O_NONBLOCK keeps a fifo from waiting.
  const int fd = OpenAt(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing folder shows in the creation of the temporary file, with
    // the final path named all the same.
    if (errno == ENOENT || errno == ELOOP) return -1;
    throw EFCreateError(shown, errno);
  }
  FailureCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EFCreateError(shown, errno);
  if (!S_ISREG(info.st_mode)) {
    // A pipe or a device is no file of ours to replace.
    throw EFCreateError(shown, S_ISDIR(info.st_mode) ? EISDIR : EPERM);
  }

  // Linux locks are advisory: a viewer or a script that opens the file
  // without a lock is invisible to flock. A write lease is granted only while
  // no other descriptor of the file is open anywhere, so taking it answers
  // "does anybody else have this file open?". It is held until the flock is
  // ours (for a check alone, until the file is closed): a process that opens
  // the file meanwhile waits in its open until we give the lease back, so
  // nobody gets in between the answer and the lock.
  IgnoreLeaseBreakSignal();
  const int lease_error = SetLease(fd, F_WRLCK);
  *leased = lease_error == 0;
  if (lease_error == EAGAIN && LeasesGrantedOn(path.parent_path(), info.st_dev))
    throw EFCreateError(shown, kFileBusy);
  // Without the lease (a file system without leases or one that refuses
  // every write lease, leases switched off, a file of another owner without
  // the right to lease it: EAGAIN, EINVAL, EACCES, ...) only the flock
  // guards the file: a program that holds the file locked still keeps it,
  // one that merely has it open does not, and no file is called busy only
  // because it could not be leased.
  if (*leased && while_lease_held != nullptr) while_lease_held(path);
  closer.fd = -1;
  return fd;
}

// Opens the file at the name for the checks a replacement must pass
// (OpenExisting), and holds it with its exclusive flock taken. -1 when
// there is nothing to hold.
int HoldExisting(const std::filesystem::path& path, const std::filesystem::path& shown) {
  bool leased = false;
  const int fd = OpenExisting(path, shown, &leased);
  if (fd < 0) return -1;
  FailureCloser closer{fd};
  LockExclusively(fd, shown);
  if (leased) SetLease(fd, F_UNLCK);
  closer.fd = -1;
  return fd;
}

}  // namespace

void CheckReplaceable(const std::filesystem::path& path, const std::filesystem::path& shown) {
  bool leased = false;
  const int fd = OpenExisting(path, Shown(path, shown), &leased);
  if (fd < 0) return;
  FailureCloser closer{fd};
  // With the lease granted nobody else has the file open, so nobody holds
  // its flock either (a flock lives on an open file): only without it is
  // the flock asked. Closing the file gives the lease back.
  if (!leased) LockExclusively(fd, Shown(path, shown));
}

ExclusiveFile ExclusiveFile::Create(const std::filesystem::path& path, const std::filesystem::path& shown) {
  const std::filesystem::path& named = Shown(path, shown);
  FailureCloser held{HoldExisting(path, named)};
  // A fresh name: O_EXCL makes it ours, new, empty and a regular file, and
  // nobody else knows it. The default mode: a replaced file is a new file of
  // the user who runs the program.
  std::filesystem::path temporary = TemporaryPathBeside(path);
  const int fd =
      OpenAt(temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  if (fd < 0) throw EFCreateError(named, errno);
  FileStepDone(FileStep::TemporaryCreated, temporary);
  const int held_fd = held.fd;
  held.fd = -1;
  return ExclusiveFile(fd, held_fd, path, std::move(temporary), named);
}

ExclusiveFile ExclusiveFile::CreateNew(const std::filesystem::path& path, const std::filesystem::path& shown) {
  const int fd = OpenAt(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  if (fd < 0) throw EFCreateError(Shown(path, shown), errno);
  FileStepDone(FileStep::TemporaryCreated, path);
  // The file is its own temporary file: removed on failure, never renamed.
  return ExclusiveFile(fd, kClosed, path, path, Shown(path, shown));
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : handle_(other.handle_), held_(other.held_), path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)), shown_(std::move(other.shown_)) {
  other.handle_ = kClosed;
  other.held_ = kClosed;
  other.temporary_.clear();
}

void ExclusiveFile::Discard() noexcept {
  if (handle_ != kClosed) CloseRetryingNothing(static_cast<int>(handle_));
  handle_ = kClosed;
  if (!temporary_.empty()) {
    UnlinkAt(temporary_, 0);
    FileStepDone(FileStep::Removed, temporary_);
  }
  temporary_.clear();
  if (held_ != kClosed) CloseRetryingNothing(static_cast<int>(held_));
  held_ = kClosed;
}

ExclusiveFile::~ExclusiveFile() { Discard(); }

void ExclusiveFile::Write(std::initializer_list<ConstBytes> pieces) {
  const int fd = static_cast<int>(handle_);
  // At most a handful of pieces: a header and a block.
  constexpr std::size_t kMaxPieces = 8;
  iovec vectors[kMaxPieces];
  int count = 0;
  for (const ConstBytes& piece : pieces) {
    if (piece.size == 0) continue;
    if (count == static_cast<int>(kMaxPieces)) throw EWriteError();
    vectors[count++] = iovec{const_cast<void*>(piece.data), piece.size};
  }
  iovec* next = vectors;
  while (count > 0) {
    // Requests below SSIZE_MAX, so that the count that comes back is exact.
    std::size_t request = 0;
    int in_request = 0;
    while (in_request < count && request + next[in_request].iov_len <= kMaxRequest)
      request += next[in_request++].iov_len;
    ssize_t written;
    if (in_request == 0)
      written = ::write(fd, next->iov_base, kMaxRequest);
    else
      written = ::writev(fd, next, in_request);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that moves nothing without an error is a full disk.
      const int error = written < 0 ? errno : ENOSPC;
      // The older file stays whole at the name; the new bytes go.
      Discard();
      throw EWriteError(shown_, error);
    }
    auto moved = static_cast<std::size_t>(written);
    while (moved > 0 && moved >= next->iov_len) {
      moved -= next->iov_len;
      ++next;
      --count;
    }
    if (moved > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + moved;
      next->iov_len -= moved;
    }
  }
}

void KeptFile::Close() noexcept {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

int RenameReplacing(KeptFile file, const std::filesystem::path& from, const std::filesystem::path& to) {
  // Nothing is kept here: rename takes the paths, and the file's own
  // descriptor would spare nothing.
  file.Close();
  return RenameReplacing(from, to);
}

KeptFile ExclusiveFile::CloseKept() {
  Close();
  return KeptFile();
}

void ExclusiveFile::Close() {
  const int fd = static_cast<int>(handle_);
  handle_ = kClosed;
  if (CloseRetryingNothing(fd) != 0 && errno != EINTR) {
    const int error = errno;
    Discard();
    throw EWriteError(shown_, error);
  }
  FileStepDone(FileStep::TemporaryWritten, temporary_);
  if (temporary_ == path_) {
    temporary_.clear();
    return;
  }
  // rename replaces whatever stands at the name in one step: a link, a
  // hard-linked name (the other name keeps its file), the older file.
  if (RenameAt(temporary_, path_) != 0) {
    const int error = errno;
    Discard();
    throw EFCreateError(shown_, error);
  }
  temporary_.clear();
  FileStepDone(FileStep::Renamed, path_);
  // The older file is let go only now: nobody could take it in between.
  Discard();
}

std::optional<FolderLock> FolderLock::Take(const std::filesystem::path& folder, bool wait) {
  const int fd = OpenAt(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(errno));
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    // A stop asked for ends the wait (the signal's handler interrupts it).
    if (locked != 0 && errno == EINTR && StopRequested()) {
      CloseRetryingNothing(fd);
      throw Stopped();
    }
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    CloseRetryingNothing(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(error));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    CloseRetryingNothing(fd);
    throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(error));
  }
  return FolderLock(fd, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
}

bool FolderLock::Names(const std::filesystem::path& folder) const {
  struct stat info {};
  return StatAt(folder, &info, 0) == 0 && S_ISDIR(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_dev) == volume_ && static_cast<std::uint64_t>(info.st_ino) == file_;
}

FolderLock::~FolderLock() {
  if (handle_ != kNone) CloseRetryingNothing(static_cast<int>(handle_));
}

bool FolderExists(const std::filesystem::path& path) {
  struct stat info {};
  return StatAt(path, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

std::string CreateHiddenFolder(const std::filesystem::path& path) {
  if (MkdirAt(path, 0777) != 0) return SystemErrorText(errno);
  FileStepDone(FileStep::FolderMade, path);
  return {};
}

bool CreateFolders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

std::vector<std::uint8_t> ReadFileShared(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a fifo from holding the open until a writer comes.
  const int fd = OpenAt(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

std::vector<std::uint8_t> ReadFileStart(const std::filesystem::path& path, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  const int fd = OpenAt(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return bytes;
  struct FdCloser {
    int fd;
    ~FdCloser() { CloseRetryingNothing(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return bytes;
  bytes.resize(count);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(fd, bytes.data() + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform
