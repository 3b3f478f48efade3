// The stop requests on Windows: the console's control handler, which the
// system calls on a thread of its own, notes Ctrl+C and Ctrl+Break and sets
// an event for the waits that must end on it. Closing the console window,
// logging off and shutting down are left to the system's default (the
// process ends), since the system ends the process as soon as the handler
// returns anyway.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/stop_request.h"

namespace platform {
namespace {

// What the console gives a program that Ctrl+C ends (STATUS_CONTROL_C_EXIT).
constexpr UINT kControlCExit = 0xC000013A;

std::atomic<bool> requested{false};
HANDLE stop_event = nullptr;
bool handling = false;

BOOL WINAPI NoteStop(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  requested.store(true);
  if (stop_event != nullptr) ::SetEvent(stop_event);
  return TRUE;
}

void RestoreDefaults() {
  if (!handling) return;
  ::SetConsoleCtrlHandler(NoteStop, FALSE);
  handling = false;
}

}  // namespace

StopRequests::StopRequests() {
  if (stop_event == nullptr) stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handling = ::SetConsoleCtrlHandler(NoteStop, TRUE) != 0;
}

StopRequests::~StopRequests() { RestoreDefaults(); }

void StopRequests::Finish() {
  RestoreDefaults();
  if (!requested.load()) return;
  std::fflush(nullptr);
  ::ExitProcess(kControlCExit);
}

bool StopRequested() { return requested.load(); }

void ThrowIfStopRequested() {
  if (StopRequested()) throw Stopped();
}

void* StopEvent() { return stop_event; }

std::intptr_t StopWaitHandle() { return stop_event != nullptr ? reinterpret_cast<std::intptr_t>(stop_event) : -1; }

}  // namespace platform
