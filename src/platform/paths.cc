/*
 * Turns paths into comparable and displayable forms, and carries file names between bytes and
 * UTF-16 text. The path functions build on one another: AbsoluteNormal does the textual cleaning,
 * AbsolutePath drops a closing separator, and NormalPath folds case on Windows. SameFile falls
 * back on that last form when neither path has an identity. TextFromArgument and PathFromText are
 * a pair: on Linux the second undoes the surrogate coding of the first, so the two must change
 * together.
 */
#include "platform/paths.h"

#include <system_error>

#include "platform/system.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Absolute and free of "." and "..", as the system does when it makes a
// path full; "a/b/." stays "a/b/".
std::filesystem::path AbsoluteNormal(const std::filesystem::path& path) {
  std::error_code ignored;
  // The error_code overload gives an empty path on failure instead of throwing; the path as given
  // is then cleaned, and may stay relative.
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  if (absolute.empty()) absolute = path;
  // Works on the text alone: "link/../x" becomes "x" wherever the link leads.
  return absolute.lexically_normal();
}

}  // namespace

std::string DisplayPath(const std::filesystem::path& path) {
  const std::u8string text = AbsoluteNormal(path).u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  std::filesystem::path absolute = AbsoluteNormal(path);
  // "a/b/." becomes "a/b/": the folder is "a/b".
  if (absolute.filename().empty() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

std::filesystem::path NormalPath(const std::filesystem::path& path) {
  std::filesystem::path absolute = AbsolutePath(path);
#ifdef _WIN32
  std::wstring text = absolute.native();
  // Folds A to Z only; other letters keep their case, so names differing in "É" and "é" compare as
  // different.
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  absolute = std::filesystem::path(text);
#endif
  return absolute;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::optional<FileIdentity> ia = IdentityOf(a);
  const std::optional<FileIdentity> ib = IdentityOf(b);
  if (ia && ib) return *ia == *ib;
  // Just one has an identity, so equal text must not decide.
  if (ia || ib) return false;
  return NormalPath(a) == NormalPath(b);
}

std::filesystem::path PathFromUtf8(const std::string& text) {
  // Going through char8_t makes the path read the bytes as UTF-8; from plain char, Windows would
  // use its code page.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::u16string TextFromArgument(const std::string& argument) {
  std::u16string text;
  for (std::size_t at = 0; at < argument.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Sequence(argument, at, code);
    if (length == 0) {
      // Only this byte is consumed, so decoding starts afresh at the next one.
      text += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(argument[at]));
      ++at;
      continue;
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, giving 0xD83D and 0xDE00.
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    at += length;
  }
  return text;
}

std::optional<std::filesystem::path> PathFromText(const std::u16string& text) {
#ifdef _WIN32
  try {
    return std::filesystem::path(text);
  } catch (const std::filesystem::filesystem_error&) {
    return std::nullopt;
  }
#else
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    // Pairs are tested first, since a pair's second half may itself lie in DC80 to DCFF and would
    // pass for a kept byte.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xDC80 && code <= 0xDCFF) {
      // U+DCE9 gives back the single byte 0xE9, whereas U+00E9 is encoded below as 0xC3 0xA9.
      bytes += static_cast<char>(code - 0xDC00);  // a byte kept by TextFromArgument
      continue;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      return std::nullopt;
    }
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xC0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xE0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (code >> 18));
      bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return std::filesystem::path(std::move(bytes));
#endif
}

}  // namespace platform
