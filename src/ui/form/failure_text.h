// How the window words an error: in the failure display, and when start-up
// fails before the message loop runs.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ui::form {

// The failure display's text for an error: its message (the innermost
// non-empty one when it wraps others), with a full stop added when the last
// character's code is above the full stop's. UTF-8.
std::string FailureText(std::exception_ptr error);

// The "Application Error" box's text for an error during start-up: the kind
// of error, where it arose (the program's module) and its message. UTF-8.
std::string StartupErrorText(std::exception_ptr error, std::string_view module);

// What a failed start-up writes on standard error, the same on every
// toolkit: the box's caption on a line of its own, then the box's text.
std::string StartupErrorReport(std::exception_ptr error, std::string_view module);

// The caption of the start-up error's box. The failure display's box has
// the application title instead.
inline constexpr std::u16string_view kStartupErrorCaption = u"Application Error";

}  // namespace ui::form
