// Text for a console window. The program's messages are UTF-8; a Windows
// console shows bytes through its code page, whatever that is, so a path
// with Czech letters would come out garbled there. To a console the text
// goes as UTF-16 instead (WriteConsoleW), letter for letter. A file or a
// pipe gets the UTF-8 bytes as they are, as does every Linux terminal.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

enum class StandardStream { Output, Error };

// Whether the stream leads to a console window (Windows only: false on
// Linux, and for a file or a pipe).
bool IsConsole(StandardStream stream);

// Writes UTF-8 text to the stream's console as UTF-16; a byte that is no
// UTF-8 shows as U+FFFD. False when the console takes it not.
bool WriteConsoleText(StandardStream stream, std::string_view utf8);

// A stream buffer that hands its text to `write` in whole UTF-8 sequences
// only: a letter split between two flushes is held back until its last
// byte has come, so it reaches the console as one letter.
class ConsoleBuffer final : public std::streambuf {
 public:
  using Writer = std::function<bool(std::string_view)>;
  explicit ConsoleBuffer(Writer write) : write_(std::move(write)) {}
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;
  ~ConsoleBuffer() override;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes what is pending up to its last whole sequence; false when the
  // writer failed.
  bool WriteWhole();

  Writer write_;
  std::string pending_;
};

}  // namespace platform
