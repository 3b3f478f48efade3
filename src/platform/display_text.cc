#include "platform/display_text.h"

#include "platform/utf8.h"

namespace platform {

std::string DisplayText(const std::string& message) {
  // Messages are UTF-8. A non-ASCII last character ends in a byte of 0x80 or
  // more, and its code is above the full stop's as well, so testing the last
  // byte gives the same answer as testing the last character.
  if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
  return message + '.';
}

std::string DisplayText(const Exception& error) { return DisplayText(error.Message()); }

bool IsUtf8(const std::string& text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Sequence(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace platform
