// Loads arbitrary bytes as a GIF and assigns every frame to a raster, as the
// conversion does. Any error of the program's own classes is a valid outcome;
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
  fuzz::PixelBudget budget;
  const int count = gif.Images().Count();
  for (int i = 0; i < count; ++i) {
    const formats::TGIFFrame& frame = gif.Images().Frames(i);
    if (!frame.HasImage() || !budget.Take(frame)) continue;
    try {
      frame.AssignTo(raster);
    } catch (const platform::Exception&) {
      continue;
    }
    // The raster must have exactly the frame's size and only opaque pixels.
    if (raster.Width() != frame.Width() || raster.Height() != frame.Height()) __builtin_trap();
    const std::uint32_t* bits = raster.Bits();
    for (std::size_t p = 0; p < raster.PixelCount(); ++p)
      if ((bits[p] >> 24) != 0xFF) __builtin_trap();
  }
  return 0;
}
