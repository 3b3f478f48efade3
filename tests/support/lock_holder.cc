/*
 * Keeps a file open in a second process for as long as a LockHolder lives. On both systems the
 * constructor starts the process, waits for one byte that says whether the file is held, and
 * throws unless it is 'y'; the process then blocks reading a pipe. The destructor closes the write
 * end of that pipe, which ends the read, and waits for the process to finish.
 */
#include "support/lock_holder.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/system.h"
#include "support/windows_command_line.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

#ifdef _WIN32

bool PlainOpenIsSeen(const std::filesystem::path&) { return true; }

LockHolder::LockHolder(const std::filesystem::path& path, Hold hold) {
  const bool exclusive = hold == Hold::Exclusive;
  // fork() has no Windows twin: a second process is the helper program,
  // which opens the file, answers one byte and holds on until its input ends.
  const std::filesystem::path helper = platform::ExeName().parent_path() / L"hold_file.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // Only the child's ends are inherited.
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring command = QuotedArgument(helper.wstring()) + L" " + QuotedArgument(path.wstring()) + L" " +
                         (exclusive ? L"exclusive" : L"shared");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // Inheritance is on so that the helper gets its pipe ends; closing our copies afterwards lets
  // the read below end if the helper dies without answering.
  const BOOL started = ::CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  if (!started) {
    ::CloseHandle(in_write);
    ::CloseHandle(out_read);
    throw std::runtime_error("cannot start " + helper.string());
  }
  ::CloseHandle(info.hThread);
  process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  release_ = reinterpret_cast<std::intptr_t>(in_write);

  char ok = 'n';
  DWORD got = 0;
  const bool answered = ::ReadFile(out_read, &ok, 1, &got, nullptr) && got == 1;
  ::CloseHandle(out_read);
  if (!answered || ok != 'y') {
    // The destructor does not run when this constructor throws, so the helper is let go here.
    Release();
    throw std::runtime_error("child could not open " + path.string());
  }
}

LockHolder::~LockHolder() { Release(); }

// Closes before it waits, since the helper exits only when its input ends. The zeroed members make
// a second call do nothing.
void LockHolder::Release() {
  if (release_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(release_));
  release_ = 0;
  if (process_ != 0) {
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(process_), INFINITE);
    ::CloseHandle(reinterpret_cast<HANDLE>(process_));
  }
  process_ = 0;
}

#else

// Tries a write lease on an unnamed temporary file, which leaves nothing to delete. Also false
// when the folder cannot hold such a file.
bool PlainOpenIsSeen(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool granted = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  ::close(fd);
  return granted;
}

LockHolder::LockHolder(const std::filesystem::path& path, Hold hold) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork");
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const bool exclusive = hold == Hold::Exclusive;
    const int fd = ::open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
    // A plain open counts as locked without a flock; if the open itself failed, the fd check below
    // still answers 'n'.
    const bool locked = hold == Hold::OpenForReading || ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0;
    const char ok = (fd >= 0 && locked) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    char byte;
    // Ends only because the child closed its own copy of the write end above.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_fd_ = release[1];
  char ok = 'n';
  const bool got = ::read(ready[0], &ok, 1) == 1;
  ::close(ready[0]);
  if (!got || ok != 'y') throw std::runtime_error("child could not lock " + path.string());
}

// The close must come first: waiting with the pipe still open would never return.
LockHolder::~LockHolder() {
  if (release_fd_ >= 0) ::close(release_fd_);
  if (child_ > 0) {
    int status;
    ::waitpid(child_, &status, 0);
  }
}

#endif

}  // namespace testing_support
