// The LZW decoder of GIF image data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

// Largest LZW minimum code size we decode: its clear code 2^11 still leaves
// room in the 12-bit code space. A stream with a size outside 1 to 11 yields
// no pixels.
inline constexpr int kMaxLzwMinCodeSize = 11;

// Decodes the codes in `data` (the image data with its sub-block framing
// already removed) and writes palette[index] for each decoded index to
// out[0], out[1], ... in stream order, at most out_count values. `palette`
// must hold 2^min_code_size entries. Decoding stops at the end code, at the
// end of the data, at the first invalid code (a code beyond the next free
// one, or a string code where a literal must come) and when out_count values
// are written. Returns the number of values written; the rest of `out` is
// left as it was.
std::size_t LzwDecode(const std::uint8_t* data, std::size_t size, int min_code_size,
                      const std::uint32_t* palette, std::uint32_t* out, std::size_t out_count);

// The most values `size` bytes of codes can decode to (0 for a minimum code
// size outside 1 to 11): every code takes min_code_size + 1 bits or more,
// the k-th code after a clear gives at most k values (its string is an
// earlier one plus a value), and no string is longer than the 4096 codes
// there are. So a stream that cannot fill a frame is known before any
// memory is taken for the frame's pixels.
std::uint64_t LzwMostValues(std::size_t size, int min_code_size);

// Largest minimum code size whose indices fit a byte.
inline constexpr int kMaxLzwIndexCodeSize = 8;
// Bytes past out_count that LzwDecodeIndices may write.
inline constexpr std::size_t kLzwIndexSlack = 16;

// The same stream decoded to the indices themselves, one byte each, for a
// minimum code size of 1 to 8 (any other yields nothing). Strings are copied
// in blocks of 16 bytes, so `out` must have room for out_count +
// kLzwIndexSlack bytes; what lies past the returned count is then undefined.
std::size_t LzwDecodeIndices(const std::uint8_t* data, std::size_t size, int min_code_size,
                             std::uint8_t* out, std::size_t out_count);

}  // namespace formats
