#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/errors.h"
#include "platform/stop_signal.h"
#include "platform/system.h"

namespace platform {
namespace {

// The handler runs on a thread the system starts for it.
std::atomic<HANDLE> wake_event{nullptr};
std::atomic<int> requested{0};
std::atomic<bool> caught{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The second request finds the system's own action, as on Linux.
  if (caught.exchange(true)) return FALSE;
  StopSignal::Request(static_cast<int>(event) + 1);
  return TRUE;
}

}  // namespace

StopSignal::StopSignal() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr)
    throw Exception("cannot wait for Ctrl+C: " + SystemErrorText(static_cast<int>(::GetLastError())));
  requested.store(0);
  caught.store(false);
  wake_event.store(event);
  // A console program started by another may have Ctrl+C ignored: take it.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignal::~StopSignal() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  ::CloseHandle(wake_event.exchange(nullptr));
}

bool StopSignal::Requested() const { return requested.load() != 0; }
int StopSignal::Signal() const { return requested.load(); }

void StopSignal::Request(int signal) {
  int expected = 0;
  requested.compare_exchange_strong(expected, signal);
  if (HANDLE event = wake_event.load()) ::SetEvent(event);
}

std::intptr_t StopSignal::WaitHandle() const { return reinterpret_cast<std::intptr_t>(wake_event.load()); }

void StopSignal::EndProcess() const { ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

}  // namespace platform
