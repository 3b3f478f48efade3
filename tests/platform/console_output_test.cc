// The console's stream buffer: it hands on whole UTF-8 letters only, however
// the text is cut by flushes, and a writer's failure fails the stream.
#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
namespace {

// Whether the text ends with a whole UTF-8 sequence (or holds none).
bool EndsWhole(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return false;
    i += length;
  }
  return true;
}

TEST(ConsoleBuffer, HandsOnWholeLettersHoweverTheTextIsCut) {
  const std::string text = "Slo\u017eka\u2026\\\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148 \U0001F40E\n";
  // Cut after every byte, after every second and third, and not at all.
  for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, text.size()}) {
    SCOPED_TRACE(step);
    std::vector<std::string> pieces;
    {
      ConsoleBuffer buffer([&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
      });
      std::ostream stream(&buffer);
      for (std::size_t at = 0; at < text.size(); at += step) {
        const std::size_t count = std::min(step, text.size() - at);
        stream.write(text.data() + at, static_cast<std::streamsize>(count)).flush();
      }
      EXPECT_TRUE(stream.good());
    }
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_FALSE(piece.empty());
      EXPECT_TRUE(EndsWhole(piece)) << piece;
      joined += piece;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(ConsoleBuffer, ABrokenLastLetterIsWrittenAtTheEnd) {
  std::string written;
  {
    ConsoleBuffer buffer([&](std::string_view piece) {
      written += piece;
      return true;
    });
    std::ostream stream(&buffer);
    stream << "k\xC5" << std::flush;  // the first byte of "ů" and no more
    EXPECT_EQ(written, "k");
  }
  EXPECT_EQ(written, "k\xC5");
}

TEST(ConsoleBuffer, AWriterFailureFailsTheStream) {
  ConsoleBuffer buffer([](std::string_view) { return false; });
  std::ostream stream(&buffer);
  stream << "text" << std::flush;
  EXPECT_TRUE(stream.bad());
}

TEST(ConsoleBuffer, LongTextGoesOutWithoutAFlush) {
  std::string written;
  ConsoleBuffer buffer([&](std::string_view piece) {
    written += piece;
    return true;
  });
  std::ostream stream(&buffer);
  const std::string line(10000, 'x');
  stream << line;
  EXPECT_GE(written.size(), 4096u);
  stream << std::flush;
  EXPECT_EQ(written, line);
}

}  // namespace
}  // namespace platform
