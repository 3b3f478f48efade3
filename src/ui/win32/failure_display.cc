/*
 * Blocks the caller in a system message box showing an error.
 */
#include "ui/win32/failure_display.h"

#include <windows.h>

namespace ui::win32 {

void ShowFailureBox(const std::wstring& caption, const std::wstring& text) {
  // Null while none of this thread's windows is active.
  HWND owner = ::GetActiveWindow();
  ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | (owner ? 0u : MB_TASKMODAL));
}

}  // namespace ui::win32
