// The stop requests on Linux: SIGINT and SIGTERM noted by a handler that
// stores the signal's number and writes to an eventfd for the waits that end
// on it, which is all a handler may safely do.
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/stop_request.h"

namespace platform {
namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");

constexpr int kSignals[] = {SIGINT, SIGTERM};
bool handled[2] = {false, false};

// The eventfd made with StopRequests; -1 without it, or when the system
// gave none (a wait then ends at its EINTR or its time).
std::atomic<int> wake_fd{-1};

extern "C" void NoteStop(int signal) {
  requested.store(signal);
  const int fd = wake_fd.load();
  if (fd < 0) return;
  const int saved = errno;
  const std::uint64_t one = 1;
  const ssize_t written = ::write(fd, &one, sizeof one);
  static_cast<void>(written);  // a full counter is readable already
  errno = saved;
}

void RestoreDefaults() {
  for (int i = 0; i < 2; ++i) {
    if (!handled[i]) continue;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(kSignals[i], &default_action, nullptr);
    handled[i] = false;
  }
}

}  // namespace

StopRequests::StopRequests() {
  if (wake_fd.load() < 0) wake_fd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    // No SA_RESTART: a wait for a folder's lock ends with EINTR, so that it
    // can stop; every other call the program makes either cannot be
    // interrupted (files on disk) or is repeated on EINTR.
    struct sigaction note {};
    note.sa_handler = NoteStop;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;
    handled[i] = ::sigaction(kSignals[i], &note, nullptr) == 0;
  }
}

StopRequests::~StopRequests() {
  RestoreDefaults();
  if (const int fd = wake_fd.exchange(-1); fd >= 0) ::close(fd);
}

void StopRequests::Finish() {
  RestoreDefaults();
  const int signal = requested.load();
  if (signal == 0) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of both signals ends the process.
  ::_exit(128 + signal);
}

bool StopRequested() { return requested.load() != 0; }

void ThrowIfStopRequested() {
  if (StopRequested()) throw Stopped();
}

std::intptr_t StopWaitHandle() { return wake_fd.load(); }

}  // namespace platform
