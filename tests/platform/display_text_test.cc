/*
 * Table-driven checks that a message's last character decides its closing full stop, as text or in
 * an exception, and that malformed UTF-8 is refused.
 */
#include "platform/display_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A full stop follows a last character whose code is above the full stop's.
TEST(DisplayText, AddsAFullStopAfterCharactersAboveIt) {
  // Slash (0x2F) and dash (0x2D) sit either side of the full stop (0x2E); U+016F ends in byte
  // 0xAF, negative where char is signed, so comparing plain chars would miss it.
  const std::pair<const char*, const char*> cases[] = {
      {"Invalid GIF signature", "Invalid GIF signature."},
      {"No such file or directory", "No such file or directory."},
      {"Stream write error", "Stream write error."},
      {"ends in a digit 5", "ends in a digit 5."},
      {"ends in a colon:", "ends in a colon:."},
      {"ends in a question?", "ends in a question?."},
      {"ends in a slash/", "ends in a slash/."},
      {"ends in \xC5\xAF", "ends in \xC5\xAF."},  // U+016F
      {"already ends.", "already ends."},
      {"loud!", "loud!"},
      {"(in brackets)", "(in brackets)"},
      {"trailing space ", "trailing space "},
      {"a dash-", "a dash-"},
      {"a comma,", "a comma,"},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(DisplayText(std::string(message)), shown);
    EXPECT_EQ(DisplayText(GIFException(message)), shown);
  }
}

TEST(ArgumentText, Utf8IsCheckedByTheRulesOfTheEncoding) {
  for (const char* valid : {"", "walk.gif", "B\xC4\x9Bh", "\xF0\x9F\x90\x8E.gif", "\xEF\xBF\xBD"})
    EXPECT_TRUE(IsUtf8(valid)) << valid;
  // In order: a byte UTF-8 never uses, a lead byte without its continuation, an overlong slash, a
  // surrogate, a value past U+10FFFF, a sequence cut short.
  for (const char* invalid : {"\xFF", "ch\xE9val", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(IsUtf8(invalid)) << invalid;
}

}  // namespace
}  // namespace platform
