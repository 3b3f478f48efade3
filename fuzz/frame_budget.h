// A frame the program may legally allocate but that is merely big: a mutated
// size field easily claims 10000 x 10000 pixels, and filling 400 MB under the
// sanitizers takes most of a second, which would spend the fuzzing time on
// memset. Such frames are left out. Frames beyond the raster limit are still
// assigned, so that the refusal by the allocation rule is what stops them,
// never the fuzzer's memory limit.
#pragma once

#include <cstdint>

#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace fuzz {

inline constexpr std::uint64_t kFuzzPixelBudget = std::uint64_t{1} << 20;  // 4 MiB of pixels

inline bool MerelySlow(const formats::TGIFFrame& frame) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(frame.Width() > 0 ? frame.Width() : 0) *
                               static_cast<std::uint64_t>(frame.Height() > 0 ? frame.Height() : 0);
  return pixels > kFuzzPixelBudget && pixels <= platform::TBitmap32::kMaxPixels;
}

}  // namespace fuzz
