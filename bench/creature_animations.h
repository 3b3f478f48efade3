// The benchmarks' input: 13 generated creature animations, one per slot,
// each 96 frames of 200 x 200 in eight direction blocks of 12, and a window
// that hands them to the conversion run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "support/gif_writer.h"
#include "support/plain_window.h"

namespace bench {

inline constexpr int kSize = 200;
inline constexpr int kBlocks = 8;
inline constexpr int kFramesPerBlock = 12;

// The window the way the headless converter fills it: the 13 animations in
// the slots, the check box set, nothing shown. message_calls counts the
// frames of a run.
class BenchHost : public testing_support::PlainWindow {
 public:
  explicit BenchHost(const std::vector<std::filesystem::path>& gifs,
                     std::filesystem::path exe_name = "/nonexistent/tessevar")
      : PlainWindow(std::move(exe_name)) {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot) SetPath(slot, gifs[static_cast<std::size_t>(slot - 1)]);
  }
};

// The animation of creature `creature` (0 to 12): the same bytes every time.
testing_support::GifBytes CreatureGif(int creature);

// Writes the 13 animations into the folder as creature1.gif to
// creature13.gif and returns their paths; adds their size to *bytes.
std::vector<std::filesystem::path> WriteCreatureGifs(const std::filesystem::path& folder,
                                                     std::uintmax_t* bytes = nullptr);

}  // namespace bench
