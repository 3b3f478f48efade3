#include "platform/string_list.h"

#include "platform/files.h"
#include "platform/system.h"

namespace platform {
namespace {

constexpr unsigned kUtf8CodePage = 65001;

}  // namespace

std::string_view ByteOrderMark(unsigned code_page) {
  return code_page == kUtf8CodePage ? std::string_view("\xEF\xBB\xBF") : std::string_view();
}

std::string TStringList::Text() const {
  std::size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SaveToFile(const std::filesystem::path& path, const std::filesystem::path& shown) const {
  // The lines are written byte for byte. Every ANSI code page keeps ASCII as
  // it is, and the lines the program writes are ASCII, so no conversion is
  // needed anywhere. Only the UTF-8 code page announces itself with a
  // byte-order mark. Linux has no ANSI code page at all (AnsiCodePage() is
  // 0), so there is nothing to announce and the file starts with the text.
  const std::string_view mark = ByteOrderMark(AnsiCodePage());
  const std::string text = Text();
  WriteWholeFile(path, {ConstBytes{mark.data(), mark.size()}, ConstBytes{text.data(), text.size()}}, shown);
}

}  // namespace platform
