#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace platform {
namespace {

struct Split {
  const char16_t* line;
  std::vector<std::u16string> arguments;
};

// Command lines as a shell or a script builds them for the converter, and
// those that take the rules' corners: backslashes before and away from a
// quotation mark, marks within quoted parts, quoted and empty arguments,
// tabs and runs of blanks.
const std::vector<Split>& Splits() {
  static const std::vector<Split> splits = {
      {u"tessevar-convert.exe", {u"tessevar-convert.exe"}},
      {u"tessevar-convert.exe -q -o Export", {u"tessevar-convert.exe", u"-q", u"-o", u"Export"}},
      {u"\"C:\\Program Files\\Tessevar\\tessevar-convert.exe\" 1=C:\\art\\walk.gif",
       {u"C:\\Program Files\\Tessevar\\tessevar-convert.exe", u"1=C:\\art\\walk.gif"}},
      {u"t.exe \"1=C:\\Složka umělce\\Běh.gif\" \"-o\" \"D:\\Export folder\\\\\"",
       {u"t.exe", u"1=C:\\Složka umělce\\Běh.gif", u"-o", u"D:\\Export folder\\"}},
      // The program's name keeps its backslashes, even before its closing
      // mark, and ends at that mark.
      {u"\"C:\\dir\\\" a", {u"C:\\dir\\", u"a"}},
      {u"\"C:\\odd name\"x y", {u"C:\\odd name", u"x", u"y"}},
      {u"C:\\tools\\t.exe a\\b c\\\\d", {u"C:\\tools\\t.exe", u"a\\b", u"c\\\\d"}},
      {u"t.exe a\\\"b", {u"t.exe", u"a\"b"}},
      {u"t.exe a\\\\\"b c\"", {u"t.exe", u"a\\b c"}},
      {u"t.exe a\\\\\\\"b", {u"t.exe", u"a\\\"b"}},
      {u"t.exe a\\\\\\\\\"b\"", {u"t.exe", u"a\\\\b"}},
      {u"t.exe \"\" x \"\"", {u"t.exe", u"", u"x", u""}},
      {u"t.exe a\"b c\"d e", {u"t.exe", u"ab cd", u"e"}},
      {u"t.exe \"a\"\"b\" c", {u"t.exe", u"a\"b c"}},
      {u"t.exe \"a\"\"b c\"", {u"t.exe", u"a\"b", u"c"}},
      {u"t.exe \"a\"\"\"b c", {u"t.exe", u"a\"b c"}},
      {u"t.exe \"unclosed part", {u"t.exe", u"unclosed part"}},
      {u"t.exe \t a \t\t b  ", {u"t.exe", u"a", u"b"}},
      {u"t.exe\tx", {u"t.exe", u"x"}},
      {u" t.exe a", {u"", u"t.exe", u"a"}},
      {u"t\"x y\" a", {u"t\"x", u"y a"}},
      {u"\"t.exe", {u"t.exe"}},
  };
  return splits;
}

std::string Shown(const std::u16string& text) {
  std::string shown;
  for (const char16_t c : text) shown += c < 0x80 ? static_cast<char>(c) : '?';
  return shown;
}

TEST(SplitCommandLine, SplitsAsTheSystemsRulesSay) {
  for (const Split& split : Splits()) {
    SCOPED_TRACE(Shown(split.line));
    EXPECT_EQ(SplitCommandLine(split.line), split.arguments);
  }
}

TEST(SplitCommandLine, AnEmptyLineHasNoArguments) { EXPECT_TRUE(SplitCommandLine(u"").empty()); }

#ifdef _WIN32
// The system's own function, for the same lines: what the program split
// before, and what a user's scripts were written against.
std::vector<std::u16string> SplitBySystem(const std::u16string& line) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.c_str()), &count);
  std::vector<std::u16string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

TEST(SplitCommandLine, SplitsAsCommandLineToArgvW) {
  for (const Split& split : Splits()) {
    SCOPED_TRACE(Shown(split.line));
    EXPECT_EQ(SplitCommandLine(split.line), SplitBySystem(split.line));
  }
}
#endif

}  // namespace
}  // namespace platform
