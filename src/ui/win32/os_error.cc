/*
 * Turns failed Windows and COM calls into one exception type that carries the code and its text.
 */
#include "ui/win32/os_error.h"

#include <string>

#include "platform/system.h"

namespace ui::win32 {

EOSError::EOSError(DWORD code)
    : platform::Exception("System Error.  Code: " + std::to_string(code) + ".\n" +
                          platform::SystemErrorText(static_cast<int>(code))) {}

void RaiseLastOSError() { throw EOSError(::GetLastError()); }

// Success codes other than S_OK, such as S_FALSE, pass.
void CheckComResult(HRESULT result) {
  if (FAILED(result)) throw EOSError(static_cast<DWORD>(result));
}

}  // namespace ui::win32
