// libFuzzer entry point for the GIF reader: any bytes are loaded, and every
// frame of a size worth decoding is assigned to a raster. Only the program's
// own errors may come out; a crash, a sanitizer report or another exception
// is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/gif_image.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Frames beyond this many pixels only measure the allocator; the reader's
  // handling of them is covered by the tests.
  constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t{1} << 22;
  try {
    formats::TGIFImage gif;
    gif.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
    for (int i = 0; i < gif.Images().Count(); ++i) {
      const formats::TGIFFrame& frame = gif.Images().Frames(i);
      if (static_cast<std::uint64_t>(frame.Width()) * frame.Height() > kMaxFuzzPixels) continue;
      platform::TBitmap32 raster;
      try {
        frame.AssignTo(raster);
      } catch (const platform::Exception&) {
      }
    }
  } catch (const platform::Exception&) {
  }
  return 0;
}
