/*
 * Keeps running extremes of crop box centres and tops, whose differences Range returns.
 */
#include "engine/findings/drift.h"

#include <algorithm>

namespace engine {

void DriftRange::Add(int left, int width, int top) {
  const int centre = left + width / 2;
  // The first frame seeds both ends, or the initial zeros would count as positions.
  if (!any_) {
    min_centre_ = max_centre_ = centre;
    min_top_ = max_top_ = top;
    any_ = true;
    return;
  }
  min_centre_ = std::min(min_centre_, centre);
  max_centre_ = std::max(max_centre_, centre);
  min_top_ = std::min(min_top_, top);
  max_top_ = std::max(max_top_, top);
}

}  // namespace engine
