#include "formats/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace formats {
namespace {

constexpr unsigned kMaxCodeWidth = 12;
constexpr std::uint32_t kCodeSpace = 1u << kMaxCodeWidth;

}  // namespace

// Every string code stands for a run of values already written to `out`: the
// place where its string was last written and its length. A new code is the
// previous string plus the first value of the current one, which in `out` is
// simply the previous string's place with one more value, because the current
// string follows it directly. So a string is copied as a whole from earlier
// output instead of being walked back through a prefix chain, and the output
// is the finished pixel values, mapped through the palette once per literal.
std::size_t LzwDecode(const std::uint8_t* data, std::size_t size, int min_code_size,
                      const std::uint32_t* palette, std::uint32_t* out, std::size_t out_count) {
  if (min_code_size < 1 || min_code_size > kMaxLzwMinCodeSize || out_count == 0) return 0;
  // Places are 32-bit; no raster comes near that many pixels.
  out_count = std::min<std::size_t>(out_count, std::numeric_limits<std::uint32_t>::max());

  const std::uint32_t clear = 1u << min_code_size;
  const std::uint32_t end = clear + 1;
  std::uint32_t place[kCodeSpace];
  std::uint32_t length[kCodeSpace];

  std::uint64_t bit_buffer = 0;
  unsigned bit_count = 0;
  std::size_t in = 0;

  unsigned width = static_cast<unsigned>(min_code_size) + 1;
  std::uint32_t mask = (1u << width) - 1;
  std::uint32_t next = end + 1;
  bool have_previous = false;
  std::uint32_t previous_place = 0;
  std::uint32_t previous_length = 0;
  std::size_t pos = 0;

  for (;;) {
    if (bit_count < width) {
      if (size - in >= 8) {
        // Top the buffer up to 56..63 bits with one unaligned load.
        std::uint64_t word;
        std::memcpy(&word, data + in, sizeof word);
        bit_buffer |= word << bit_count;
        in += (63 - bit_count) >> 3;
        bit_count |= 56;
      } else {
        while (bit_count <= 56 && in < size) {
          bit_buffer |= static_cast<std::uint64_t>(data[in++]) << bit_count;
          bit_count += 8;
        }
        if (bit_count < width) break;  // the data ends inside a code
      }
    }
    const std::uint32_t code = static_cast<std::uint32_t>(bit_buffer) & mask;
    bit_buffer >>= width;
    bit_count -= width;

    std::uint32_t* const dst = out + pos;
    const std::size_t room = out_count - pos;
    std::uint32_t string_length;
    if (code < clear) {
      *dst = palette[code];
      string_length = 1;
    } else if (code == clear) {
      width = static_cast<unsigned>(min_code_size) + 1;
      mask = (1u << width) - 1;
      next = end + 1;
      have_previous = false;
      continue;
    } else if (code == end) {
      break;
    } else if (code < next) {
      // An earlier string: it lies wholly before dst, so the copy never overlaps.
      string_length = length[code];
      const std::uint32_t* src = out + place[code];
      const std::size_t n = std::min<std::size_t>(string_length, room);
      if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
      } else {
        std::memcpy(dst, src, n * sizeof *dst);
      }
    } else if (code == next && have_previous) {
      // The code being defined right now: the previous string and its own
      // first value. The copy overlaps by design and must go forward.
      string_length = previous_length + 1;
      const std::uint32_t* src = out + previous_place;
      const std::size_t n = std::min<std::size_t>(string_length, room);
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    } else {
      break;  // an invalid code ends the frame's data
    }

    if (have_previous && next < kCodeSpace) {
      place[next] = previous_place;
      length[next] = previous_length + 1;
      ++next;
    }
    if (next >= (1u << width) && width < kMaxCodeWidth) {
      ++width;
      mask = (1u << width) - 1;
    }
    have_previous = true;
    previous_place = static_cast<std::uint32_t>(pos);
    previous_length = string_length;
    if (string_length >= room) return out_count;
    pos += string_length;
  }
  return pos;
}

}  // namespace formats
