// The halo: the fringe an anti-aliased figure leaves on the background
// gray, which the conversion keeps and the game then shows around the
// figure.
#pragma once

#include "engine/frame_passes.h"
#include "engine/run_observer.h"
#include "platform/bitmap32.h"

namespace engine {

// Pixels inside the box whose red, green and blue each lie within 8 of 170,
// that are neither of the two background grays, and that have a background
// gray (170 or 173) among their four neighbours inside the raster.
long long CountHaloPixels(const platform::TBitmap32& source, const CropBox& box);
// The same of a source frame in either of its forms.
long long CountHaloPixels(const SourceFrame& source, const CropBox& box);

}  // namespace engine
