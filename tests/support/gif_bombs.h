// GIFs of a few kilobytes that declare gigabytes of pixels and hold almost
// none: each image is one LZW code, a single pixel of index 2 (red in the
// table {gray, black, red, green}), the rest of its data missing. A reader
// that gives memory or time to the declared size rather than to what the
// data decodes is found out by them.
#pragma once

#include "support/gif_writer.h"

namespace testing_support {

// The colour of the one pixel every image's data gives.
inline constexpr std::uint32_t kBombPixel = 0xFF0000;

// Eight images of 16,384 x 16,384 (the raster limit, 2^28 pixels each) on a
// screen of that size.
GifBytes EightHugeImagesOfOneCode();
// 200 images of 4,000 x 4,000 on a screen of that size.
GifBytes ManyLargeImagesOfOneCode();
// The eight images of EightHugeImagesOfOneCode with a transparent index (3),
// so that composing them has to look through each to the screen below.
GifBytes EightHugeTransparentImagesOfOneCode();

}  // namespace testing_support
