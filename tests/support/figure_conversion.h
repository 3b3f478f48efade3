// The anti-aliased figures through the engine's conversion, as a frame file
// of each kept frame beside the render it came from: for the tests and the
// benchmark that measure the frame files against the renders' truth.
#pragma once

#include <filesystem>
#include <vector>

#include "support/antialiased_figure.h"

namespace testing_support {

struct ConvertedFigure {
  int source_index = 0;  // which render (image of the GIF) it came from
  FramePixels file;      // the frame file's pixels, at the crop box's place
  long long mended = 0;  // pixels the mend changed (0 without the mend)
};

struct ConversionChoice {
  bool mend_halo = false;
  bool clamp = true;
  bool shows_preview = false;  // true: the window's road through the raster
};

// Writes the renders as one GIF (their count a multiple of 8, so that they
// form the eight direction blocks) to `gif` and converts it as slot 1; every
// kept frame in the order the run writes them.
std::vector<ConvertedFigure> ConvertFigures(const std::vector<RenderedFigure>& renders,
                                            const std::filesystem::path& gif, ConversionChoice choice);

}  // namespace testing_support
