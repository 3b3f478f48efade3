// The halo: the fringe an anti-aliased figure leaves on the background
// gray, which the conversion keeps and the game then shows around the
// figure unless the run mends it.
#pragma once

#include "engine/frame_passes.h"
#include "engine/run_observer.h"
#include "platform/bitmap32.h"

namespace engine {

// The fringe pixels inside the box, as engine/findings/fringe.h finds them:
// the blend of the figure and the gray along its outline.
long long CountHaloPixels(const platform::TBitmap32& source, const Rect& box);
// The same of a source frame in either of its forms.
long long CountHaloPixels(const SourceFrame& source, const Rect& box);

}  // namespace engine
