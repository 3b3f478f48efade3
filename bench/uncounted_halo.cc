// The halo's count left out: linked into a second build of tessevar-convert
// ahead of the engine's library, these take the place of the count in
// engine/findings/halo.cc, so that build converts exactly as the converter
// does and reports no halo. Against it the halo's benchmark measures what
// counting the fringe on every run costs.
#include "engine/findings/halo.h"

namespace engine {

long long CountHaloPixels(const platform::TBitmap32&, const Rect&) { return 0; }

long long CountHaloPixels(const SourceFrame&, const Rect&) { return 0; }

}  // namespace engine
