// How many pixels one input may make a target fill. A mutated file easily
// claims hundreds of frames of 12 x 65535 pixels, each legal on its own; a
// few such inputs in the corpus would spend the fuzzing time filling rasters
// under the sanitizers rather than exploring the decoder. So the frames that
// the program may allocate count against a budget per input, and once it is
// spent the rest are left out. Frames beyond the raster limit cost nothing
// and are always assigned, so that the refusal by the allocation rule is
// what stops them, never the fuzzer's memory limit.
#pragma once

#include <cstdint>

#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace fuzz {

class PixelBudget {
 public:
  static constexpr std::uint64_t kPixelsPerInput = std::uint64_t{1} << 19;  // 2 MiB of pixels

  // True when the frame is to be assigned; counts what it will fill.
  bool Take(const formats::TGIFFrame& frame) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(frame.Width() > 0 ? frame.Width() : 0) *
                                 static_cast<std::uint64_t>(frame.Height() > 0 ? frame.Height() : 0);
    if (pixels > platform::TBitmap32::kMaxPixels) return true;
    return TakePixels(pixels);
  }

  // True when that many more pixels fit; counts them.
  bool TakePixels(std::uint64_t pixels) {
    if (pixels > left_) return false;
    left_ -= pixels;
    return true;
  }

 private:
  std::uint64_t left_ = kPixelsPerInput;
};

}  // namespace fuzz
