#include "platform/paths.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ArgumentText, EveryByteOfAnArgumentComesBackAsThePath) {
  EXPECT_EQ(TextFromArgument("B\xC4\x9Bh"), u"B\u011Bh");
  EXPECT_EQ(TextFromArgument("ch\xE9val"), (std::u16string{u'c', u'h', char16_t{0xDCE9}, u'v', u'a', u'l'}));
  EXPECT_EQ(TextFromArgument("\xF0\x9F\x90\x8E"), u"\U0001F40E");
#ifndef _WIN32
  // An encoded surrogate is three bytes that are not UTF-8, each kept.
  for (const std::string bytes : {"ch\xE9val.gif", "\xFF", "B\xC4\x9Bh/\xF0\x9F\x90\x8E", "\xED\xB2\x80", "a\xC3"}) {
    const std::optional<std::filesystem::path> path = PathFromText(TextFromArgument(bytes));
    ASSERT_TRUE(path.has_value()) << bytes;
    EXPECT_EQ(path->native(), bytes);
  }
  // Another lone surrogate names no file.
  EXPECT_FALSE(PathFromText(std::u16string{u'a', char16_t{0xD800}, u'b'}).has_value());
  EXPECT_FALSE(PathFromText(std::u16string{u'a', char16_t{0xDC10}, u'b'}).has_value());
#endif
}

}  // namespace
}  // namespace platform
