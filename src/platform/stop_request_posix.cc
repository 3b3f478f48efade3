// The stop requests on Linux: SIGINT and SIGTERM noted by a handler that
// stores the signal's number, which is all a handler may safely do.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/stop_request.h"

namespace platform {
namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");

constexpr int kSignals[] = {SIGINT, SIGTERM};
bool handled[2] = {false, false};

extern "C" void NoteStop(int signal) { requested.store(signal); }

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

StopRequests::~StopRequests() { RestoreDefaults(); }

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

}  // namespace platform
