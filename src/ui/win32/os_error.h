// The error for a failed Windows call of the window itself (a window that
// cannot be created, a dialog the system cannot show): the call's code and
// the system's text for it, shown by the failure display like any other.
#pragma once

#include <windows.h>

#include "platform/errors.h"

namespace ui::win32 {

class EOSError : public platform::Exception {
 public:
  // "System Error.  Code: 5.\nAccess is denied"
  explicit EOSError(DWORD code);
};

// GetLastError's code after a failed call.
[[noreturn]] void RaiseLastOSError();
// A failed COM call: its HRESULT stands for the code.
void CheckComResult(HRESULT result);

}  // namespace ui::win32
