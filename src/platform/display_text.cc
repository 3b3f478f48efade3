#include "platform/display_text.h"

namespace platform {

std::string DisplayText(const std::string& message) {
  // Messages are UTF-8. A non-ASCII last character ends in a byte of 0x80 or
  // more, and its code is above the full stop's as well, so testing the last
  // byte gives the same answer as testing the last character.
  if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
  return message + '.';
}

std::string DisplayText(const Exception& error) { return DisplayText(error.Message()); }

}  // namespace platform
