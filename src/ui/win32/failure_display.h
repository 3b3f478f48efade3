// The failure display's box, drawn with Win32: how an error that escaped a
// handler is shown. Its text is the form's (form::FailureText).
#pragma once

#include <string>

namespace ui::win32 {

// A modal box with the caption, the text, a single OK button and the stop
// icon, owned by the active window, which it disables while it is open; with
// none active, it holds every window of the program instead. Returns once
// the user has closed it.
void ShowFailureBox(const std::wstring& caption, const std::wstring& text);

}  // namespace ui::win32
