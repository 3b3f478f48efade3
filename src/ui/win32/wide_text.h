// Text as the Windows calls take it. wchar_t holds UTF-16 code units on
// Windows, so the form's and the engine's UTF-16 texts pass unchanged.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 code units");

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// UTF-8 (the errors' messages) to UTF-16.
std::wstring WideFromUtf8(std::string_view text);

// The text of a window: a field's text, a caption.
std::wstring WindowText(HWND window);

}  // namespace ui::win32
