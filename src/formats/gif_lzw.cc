#include "formats/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace formats {
namespace {

constexpr unsigned kMaxCodeWidth = 12;
constexpr std::uint32_t kCodeSpace = 1u << kMaxCodeWidth;

// Packed colours, one 32-bit value per pixel, copied exactly: the output
// ends where the raster does.
struct ColourOutput {
  using Value = std::uint32_t;
  const std::uint32_t* palette;

  Value Literal(std::uint32_t code) const { return palette[code]; }
  // An earlier string: it lies wholly before dst, so the copy never overlaps.
  static void CopyEarlier(Value* dst, const Value* src, std::size_t n) {
    if (n <= 16) {
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    } else {
      std::memcpy(dst, src, n * sizeof *dst);
    }
  }
  // The previous string again, `distance` values back, and its own first
  // value: the copy overlaps by design and must go forward.
  static void CopyOverlapping(Value* dst, const Value* src, std::size_t n, std::size_t) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
};

// Indices, one byte per pixel, copied in blocks of 16 that may run up to 15
// bytes past the string (the caller leaves kLzwIndexSlack bytes of room):
// those bytes are written over by the strings that follow, or lie past the
// end of what was decoded.
struct IndexOutput {
  using Value = std::uint8_t;
  static constexpr std::size_t kBlock = 16;
  static_assert(kBlock <= kLzwIndexSlack);

  static Value Literal(std::uint32_t code) { return static_cast<Value>(code); }
  static void Block(Value* dst, const Value* src) {
    // Through a copy, so that a source block running into dst is read whole
    // before anything of it is written.
    Value block[kBlock];
    std::memcpy(block, src, kBlock);
    std::memcpy(dst, block, kBlock);
  }
  // Every byte of the string lies before dst; a block may read past the
  // string into bytes written by an earlier block of this copy, never into
  // one that counts.
  static void CopyEarlier(Value* dst, const Value* src, std::size_t n) {
    for (std::size_t i = 0; i < n; i += kBlock) Block(dst + i, src + i);
  }
  // dst = src + distance. Byte i of the string is src[i], and for i at or
  // beyond distance that is dst[i - distance]: with the distance at least a
  // block, it was written by an earlier block.
  static void CopyOverlapping(Value* dst, const Value* src, std::size_t n, std::size_t distance) {
    if (distance < kBlock) {
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
      return;
    }
    for (std::size_t i = 0; i < n; i += kBlock) Block(dst + i, src + i);
  }
};

// Every string code stands for a run of values already written to `out`: the
// place where its string was last written and its length. A new code is the
// previous string plus the first value of the current one, which in `out` is
// simply the previous string's place with one more value, because the current
// string follows it directly. So a string is copied as a whole from earlier
// output instead of being walked back through a prefix chain, and the output
// is the finished values, mapped through the palette once per literal.
template <class Output>
std::size_t Decode(const std::uint8_t* data, std::size_t size, int min_code_size, const Output& output,
                   typename Output::Value* out, std::size_t out_count) {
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

    typename Output::Value* const dst = out + pos;
    const std::size_t room = out_count - pos;
    std::uint32_t string_length;
    if (code < clear) {
      *dst = output.Literal(code);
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
      string_length = length[code];
      Output::CopyEarlier(dst, out + place[code], std::min<std::size_t>(string_length, room));
    } else if (code == next && have_previous) {
      // The code being defined right now: the previous string and its own
      // first value.
      string_length = previous_length + 1;
      Output::CopyOverlapping(dst, out + previous_place, std::min<std::size_t>(string_length, room),
                              previous_length);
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

}  // namespace

std::uint64_t LzwMostValues(std::size_t size, int min_code_size) {
  if (min_code_size < 1 || min_code_size > kMaxLzwMinCodeSize) return 0;
  const std::uint64_t codes = static_cast<std::uint64_t>(size) * 8 / static_cast<std::uint64_t>(min_code_size + 1);
  // 1 + 2 + ... + k for the first codes, then kCodeSpace for each further one.
  const std::uint64_t rising = std::min<std::uint64_t>(codes, kCodeSpace);
  return rising * (rising + 1) / 2 + (codes - rising) * kCodeSpace;
}

std::size_t LzwDecode(const std::uint8_t* data, std::size_t size, int min_code_size,
                      const std::uint32_t* palette, std::uint32_t* out, std::size_t out_count) {
  if (min_code_size < 1 || min_code_size > kMaxLzwMinCodeSize || out_count == 0) return 0;
  return Decode(data, size, min_code_size, ColourOutput{palette}, out, out_count);
}

std::size_t LzwDecodeIndices(const std::uint8_t* data, std::size_t size, int min_code_size,
                             std::uint8_t* out, std::size_t out_count) {
  if (min_code_size < 1 || min_code_size > kMaxLzwIndexCodeSize || out_count == 0) return 0;
  return Decode(data, size, min_code_size, IndexOutput{}, out, out_count);
}

}  // namespace formats
