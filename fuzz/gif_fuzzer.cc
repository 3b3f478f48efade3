// Loads arbitrary bytes as a GIF and assigns every frame to a raster, as the
// conversion does, and decodes it to indices, as the headless conversion
// does: where the indices are given they must show the assign's colours. Any error of the program's own classes is a valid outcome;
// a crash, a sanitizer report, a leak or an unbounded allocation is not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/frame_budget.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  formats::TGIFImage gif;
  try {
    gif.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const platform::Exception&) {
    return 0;
  }
  platform::TBitmap32 raster;
  formats::IndexedPixels indexed;
  fuzz::PixelBudget budget;
  const int count = gif.Images().Count();
  for (int i = 0; i < count; ++i) {
    const formats::TGIFFrame& frame = gif.Images().Frames(i);
    if (!frame.HasImage() || !budget.Take(frame)) continue;
    formats::FrameDamage damage;
    bool assigned = true;
    try {
      frame.AssignTo(raster, damage);
    } catch (const platform::Exception&) {
      assigned = false;
    }
    // The indices, where given, must show what the assign shows.
    formats::FrameDamage indexed_damage;
    bool given = false;
    try {
      given = frame.DecodeIndices(indexed, indexed_damage);
    } catch (const platform::Exception&) {
      if (assigned) __builtin_trap();  // an error the assign does not raise
    }
    if (!assigned) {
      if (given) __builtin_trap();
      continue;
    }
    // The raster must have exactly the frame's size and only opaque pixels.
    if (raster.Width() != frame.Width() || raster.Height() != frame.Height()) __builtin_trap();
    const std::uint32_t* bits = raster.Bits();
    for (std::size_t p = 0; p < raster.PixelCount(); ++p)
      if ((bits[p] >> 24) != 0xFF) __builtin_trap();
    if (!given) continue;
    if (indexed.width != raster.Width() || indexed.height != raster.Height() ||
        indexed_damage.data_ended_early != damage.data_ended_early ||
        indexed_damage.pixels_beyond_table != damage.pixels_beyond_table)
      __builtin_trap();
    for (int y = 0; y < raster.Height(); ++y)
      for (int x = 0; x < raster.Width(); ++x)
        if (indexed.Colour(x, y) != raster.PixelS(x, y)) __builtin_trap();
  }
  return 0;
}
