// How large a picture the findings look at. They read every image of a
// GIF, the ones the conversion never keeps included, so a file that claims
// huge frames must not make them allocate what the conversion itself would
// never need: beyond this, a finding gives up and says nothing.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr std::uint64_t kFindingPixelLimit = std::uint64_t{1} << 24;  // 4096 x 4096

inline bool WithinFindingLimit(int width, int height) {
  return width >= 0 && height >= 0 &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kFindingPixelLimit;
}

}  // namespace engine
