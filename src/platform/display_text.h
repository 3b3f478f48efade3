// How an error is worded when it is shown to the user: by the window's
// failure display and by the headless converter alike.
#pragma once

#include <filesystem>
#include <optional>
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

// A command-line argument as the text of a slot field. File names on Linux
// are bytes, not always UTF-8 (an old archive's Latin-1 "é"): every byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80 to
// U+DCFF of its value, so that no name is lost on the way and PathFromText
// gives back the same bytes.
std::u16string TextFromArgument(const std::string& argument);

// A slot field's text as a file path. On Linux the lone surrogates U+DC80 to
// U+DCFF stand for the bytes TextFromArgument kept; on Windows the text is
// the path as it is. Nothing when the text names no path (any other lone
// surrogate on Linux, which no file name can hold).
std::optional<std::filesystem::path> PathFromText(const std::u16string& text);

}  // namespace platform
