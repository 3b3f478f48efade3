/*
 * Both functions ask Windows for a length, then fill a string sized by it.
 */
#include "ui/win32/wide_text.h"

namespace ui::win32 {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // Flags of 0 turn malformed bytes into U+FFFD instead of failing.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One more for the terminating null: "Open" takes 5, and the resize cuts it back to the 4
  // copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace ui::win32
