#include "platform/console_output.h"

#include <cstddef>

namespace platform {
namespace {

// Once the text holds more than this, what is whole goes out without
// waiting for a flush.
constexpr std::size_t kFlushSize = 4096;

// Where the last UTF-8 sequence of the text begins when it is not complete
// yet: its lead byte announces more continuation bytes than follow. The
// text's length when it ends whole (or in bytes that are no UTF-8 at all,
// which are written as they are and show as U+FFFD).
std::size_t WholeLength(std::string_view text) {
  const std::size_t size = text.size();
  // A sequence is at most four bytes: its lead byte lies among the last four.
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0) length = 2;
    else if ((byte & 0xF0) == 0xE0) length = 3;
    else if ((byte & 0xF8) == 0xF0) length = 4;
    return length > back ? size - back : size;
  }
  return size;
}

}  // namespace

ConsoleBuffer::~ConsoleBuffer() {
  // What is left, a broken last letter included, is written as it is.
  if (!pending_.empty()) write_(pending_);
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(ch) : ch;
  pending_.push_back(traits_type::to_char_type(ch));
  if (pending_.size() >= kFlushSize && !WriteWhole()) return traits_type::eof();
  return ch;
}

std::streamsize ConsoleBuffer::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<std::size_t>(count));
  if (pending_.size() >= kFlushSize && !WriteWhole()) return 0;
  return count;
}

int ConsoleBuffer::sync() { return WriteWhole() ? 0 : -1; }

bool ConsoleBuffer::WriteWhole() {
  const std::size_t whole = WholeLength(pending_);
  if (whole == 0) return true;
  const bool written = write_(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  return written;
}

}  // namespace platform
