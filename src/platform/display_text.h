// How an error is worded when it is shown to the user: by the window's
// failure display and by the headless converter alike.
#pragma once

#include <string>

#include "platform/errors.h"

namespace platform {

// The message, with a full stop added when its last character's code is
// above that of the full stop: "... not found" gains one, "...!" or "(x)" or
// "...." do not. An empty message stays empty.
std::string DisplayText(const std::string& message);
std::string DisplayText(const Exception& error);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates, no
// code beyond U+10FFFF).
bool IsUtf8(const std::string& text);

}  // namespace platform
