/*
 * Quotes one argument for a Windows command line and turns UTF-8 into the UTF-16 such a line is
 * made of.
 */
#include "support/windows_command_line.h"

#ifdef _WIN32
#include <windows.h>

namespace testing_support {

// Backslashes are held back until the next character is known: one before a quote becomes three,
// two before a letter stay two.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  // These stand before the closing quote, so a folder ending in one backslash gets two.
  result.append(2 * backslashes, L'\\');
  return result + L"\"";
}

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar rejects a length of zero.
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

}  // namespace testing_support
#endif
