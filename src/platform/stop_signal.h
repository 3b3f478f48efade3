// Ctrl+C and SIGTERM (on Windows the console's Ctrl+C and Ctrl+Break) turned
// into a request to stop that the program answers at a moment of its own
// choosing, instead of the system ending it in the middle of a write. A
// wait can be woken by the request: WaitHandle is what it watches besides
// its own handles.
//
// The first request is caught; the handlers are then the system's own
// again, so that a second Ctrl+C ends a program that does not stop.
#pragma once

#include <cstdint>

namespace platform {

class StopSignal {
 public:
  // Installs the handlers for the object's life. Only one may live at a
  // time. Raises an Exception when the system refuses the waking handle.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Whether a stop was requested, and by which signal (SIGINT, SIGTERM; on
  // Windows the control event's number plus one); 0 while none was.
  bool Requested() const;
  int Signal() const;

  // What the handlers do, callable from anywhere (a test, another thread).
  static void Request(int signal);

  // Readable once a stop was requested: an eventfd on Linux, a
  // manual-reset event's HANDLE on Windows.
  std::intptr_t WaitHandle() const;

  // Ends the process as the request's signal would have ended it had
  // nobody caught it: re-raised with the system's own action on Linux (exit
  // status 128 + the signal in a shell: 130, 143), on Windows the exit code
  // of a console program stopped by Ctrl+C (STATUS_CONTROL_C_EXIT).
  [[noreturn]] void EndProcess() const;
};

}  // namespace platform
