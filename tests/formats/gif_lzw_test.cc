// The LZW decoder on its own: both of its outputs (colours through a
// palette, and the indices themselves) against the indices the test writer
// encoded, and where each stops on a stream that is cut, short of room, or
// broken.
#include "formats/gif_lzw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_writer.h"

namespace formats {
namespace {

using testing_support::LzwEncode;

// Indices 0 to 2^min_code_size - 1 in a pattern with repeats (so strings
// are made and reused) and runs long enough to fill the code table.
std::vector<std::uint8_t> Pattern(std::size_t count, int min_code_size) {
  std::vector<std::uint8_t> indices(count);
  const unsigned literals = 1u << min_code_size;
  for (std::size_t i = 0; i < count; ++i)
    indices[i] = static_cast<std::uint8_t>(((i / 3) * 7 + (i % 5 == 0 ? 1 : 0)) % literals);
  return indices;
}

// Both outputs of the decoder over the same stream, at most `room` values.
struct Decoded {
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices;
};
Decoded DecodeBoth(const std::vector<std::uint8_t>& data, int min_code_size, std::size_t room) {
  std::vector<std::uint32_t> palette(std::size_t{1} << min_code_size);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 3);
  Decoded d;
  d.colours.assign(room, 0);
  d.colours.resize(LzwDecode(data.data(), data.size(), min_code_size, palette.data(), d.colours.data(), room));
  if (min_code_size <= kMaxLzwIndexCodeSize) {
    d.indices.assign(room + kLzwIndexSlack, 0);
    d.indices.resize(LzwDecodeIndices(data.data(), data.size(), min_code_size, d.indices.data(), room));
  }
  return d;
}

struct RoundTrip {
  const char* name;
  int min_code_size;
  std::size_t count;
};

TEST(GifLzw, EveryCodeSizeDecodesWhatWasEncoded) {
  // Sizes 1 to 11, a stream that fills the 12-bit table (and clears it) and
  // the empty image.
  const RoundTrip cases[] = {
      {"two colours", 1, 1000},  {"four", 2, 5000},     {"eight", 3, 20000}, {"sixteen", 4, 777},
      {"full table", 8, 70000},  {"one pixel", 8, 1},   {"empty", 8, 0},     {"nine bits", 9, 3000},
      {"largest", 11, 9000},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> indices = Pattern(c.count, c.min_code_size);
    const Decoded d = DecodeBoth(LzwEncode(indices, c.min_code_size), c.min_code_size, c.count);
    ASSERT_EQ(d.colours.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(d.colours[i], 0xFF000000u | static_cast<std::uint32_t>(indices[i] * 3)) << i;
    }
    if (c.min_code_size <= kMaxLzwIndexCodeSize) {
      EXPECT_EQ(d.indices, indices);
    }
  }
}

TEST(GifLzw, StopsAtTheEndOfRoomDataOrTheFirstBadCode) {
  const std::vector<std::uint8_t> indices = Pattern(4000, 4);
  const std::vector<std::uint8_t> whole = LzwEncode(indices, 4);
  struct Cut {
    const char* name;
    std::vector<std::uint8_t> data;
    std::size_t room;
    std::size_t at_most;  // values decoded, at most
    std::size_t at_least;
  };
  std::vector<std::uint8_t> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  // After the clear code (5 bits), a code far beyond the next free one.
  const std::vector<std::uint8_t> bad = {0xF0, 0xFF, 0xFF};
  const Cut cases[] = {
      {"room for 100", whole, 100, 100, 100},
      {"half the data", half, 4000, 3500, 500},
      {"no data", {}, 4000, 0, 0},
      {"a code beyond the next free one", bad, 4000, 1, 0},
  };
  for (const Cut& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeBoth(c.data, 4, c.room);
    EXPECT_LE(d.colours.size(), c.at_most);
    EXPECT_GE(d.colours.size(), c.at_least);
    // Both outputs stop at the same value, and what came before is right.
    EXPECT_EQ(d.indices.size(), d.colours.size());
    for (std::size_t i = 0; i < d.indices.size(); ++i) {
      ASSERT_EQ(d.indices[i], indices[i]) << i;
    }
  }
}

TEST(GifLzw, ACodeSizeOutsideTheRangeYieldsNothing) {
  const std::vector<std::uint8_t> data = LzwEncode(Pattern(50, 8), 8);
  std::vector<std::uint32_t> palette(1u << 12, 0xFF000000u);
  std::vector<std::uint32_t> out(50);
  std::vector<std::uint8_t> indices(50 + kLzwIndexSlack);
  for (const int size : {0, 12, -1}) {
    EXPECT_EQ(LzwDecode(data.data(), data.size(), size, palette.data(), out.data(), out.size()), 0u) << size;
    EXPECT_EQ(LzwDecodeIndices(data.data(), data.size(), size, indices.data(), 50), 0u) << size;
  }
  // Indices stop at a byte's worth.
  EXPECT_EQ(LzwDecodeIndices(data.data(), data.size(), 9, indices.data(), 50), 0u);
}

}  // namespace
}  // namespace formats
