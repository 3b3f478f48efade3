#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/stop_signal.h"
#include "platform/system.h"

namespace platform {
namespace {

// Read by the handler, which may touch nothing else: the eventfd it writes
// to and the signal it saw.
std::atomic<int> wake_fd{-1};
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  int expected = 0;
  requested.compare_exchange_strong(expected, signal);
  const std::uint64_t one = 1;
  const int fd = wake_fd.load();
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &one, sizeof one);
    static_cast<void>(written);  // a full counter is woken already
  }
  errno = saved;
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Calls under way go on (a write of a frame file); the wait is woken by
  // the eventfd. The second signal finds the system's own action again.
  action.sa_flags = SA_RESTART | (handler == SIG_DFL ? 0 : SA_RESETHAND);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignal::StopSignal() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw Exception("cannot wait for Ctrl+C: " + SystemErrorText(errno));
  requested.store(0);
  wake_fd.store(fd);
  Install(SIGINT, OnStopSignal);
  Install(SIGTERM, OnStopSignal);
}

StopSignal::~StopSignal() {
  Install(SIGINT, SIG_DFL);
  Install(SIGTERM, SIG_DFL);
  const int fd = wake_fd.exchange(-1);
  ::close(fd);
}

bool StopSignal::Requested() const { return requested.load() != 0; }
int StopSignal::Signal() const { return requested.load(); }

void StopSignal::Request(int signal) { OnStopSignal(signal); }

std::intptr_t StopSignal::WaitHandle() const { return wake_fd.load(); }

void StopSignal::EndProcess() const {
  const int signal = Signal() != 0 ? Signal() : SIGTERM;
  Install(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only should the signal have been ignored by a parent's mask.
  std::_Exit(128 + signal);
}

}  // namespace platform
