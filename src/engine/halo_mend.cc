#include "engine/halo_mend.h"

namespace engine {

std::vector<MendedPixel> MendHalo(platform::TBitmap32& frame, const Rect& box,
                                  const std::vector<FringePixel>& fringe, bool clamp) {
  std::vector<MendedPixel> mended;
  mended.reserve(fringe.size());
  for (const FringePixel& p : fringe) {
    const int x = p.x - box.left;
    const int y = p.y - box.top;
    // Each pass maps a pixel by its own value alone, so the mended colour
    // through both passes is what mending before them would have written.
    const TColor32 after = RecolorPixel(MendedColour(p), clamp);
    mended.push_back(MendedPixel{x, y, RecolorPixel(p.colour, clamp), after});
    frame.SetPixelS(x, y, after);
  }
  return mended;
}

}  // namespace engine
