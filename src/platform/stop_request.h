// A stop the user asks for while the program runs: Ctrl+C or a kill's
// SIGTERM on Linux, Ctrl+C or Ctrl+Break in a Windows console. While
// StopRequests lives, such a request is only noted: the handler sets a flag
// and wakes the waits that end on it (StopWaitHandle), and does nothing else. The
// program looks at the flag at the points where it can stop cleanly and
// ends, once it has tidied up, as the request would have ended it at once.
#pragma once

#include <cstdint>

#include "platform/errors.h"

namespace platform {

// Raised at a point where the run stops because a stop was asked for.
class Stopped : public Exception {
 public:
  Stopped() : Exception("stopped") {}
};

class StopRequests {
 public:
  // Notes SIGINT and SIGTERM from now on (a signal that was ignored when
  // the program started, as in a job started in the background, stays
  // ignored); on Windows, the console's Ctrl+C and Ctrl+Break.
  StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
  // Gives the signals their default action back (the same as Finish,
  // without its end).
  ~StopRequests();

  // The program is done: the signals get their default action back, and
  // when a stop was asked for, the program ends now as that request ends a
  // program. Linux: the signal raised again with its default action, so
  // that the shell sees a program killed by SIGINT or SIGTERM (130 or 143).
  // Windows: exit code STATUS_CONTROL_C_EXIT (0xC000013A), what the console
  // gives a program that Ctrl+C ends.
  void Finish();
};

// Whether a stop has been asked for (always false without StopRequests).
bool StopRequested();
// Raises Stopped when a stop has been asked for.
void ThrowIfStopRequested();

#ifdef _WIN32
// An event set when a stop is asked for, for a wait to end on too; null
// without StopRequests.
void* StopEvent();
#endif

// What a wait on the system's handles watches besides them, to end when a
// stop is asked for: on Linux an eventfd the handler writes to (readable
// from then on), on Windows StopEvent's HANDLE. -1 without StopRequests.
std::intptr_t StopWaitHandle();

}  // namespace platform
