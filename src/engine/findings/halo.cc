/*
 * Counts halo pixels by passing either form of picture to CountFringe.
 */
#include "engine/findings/halo.h"

#include "engine/findings/fringe.h"

namespace engine {

long long CountHaloPixels(const platform::TBitmap32& source, const Rect& box) {
  return CountFringe(source, box);
}

long long CountHaloPixels(const SourceFrame& source, const Rect& box) {
  // Without a raster, the frame must have indices to dereference.
  if (source.Raster() != nullptr) return CountFringe(*source.Raster(), box);
  return CountFringe(*source.Indexed(), box);
}

}  // namespace engine
