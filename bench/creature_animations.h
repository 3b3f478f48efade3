// The benchmarks' input: 13 generated creature animations, one per slot,
// each 96 frames of 200 x 200 in eight direction blocks of 12, and a window
// that hands them to the conversion run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/window_operations.h"
#include "support/gif_writer.h"

namespace bench {

inline constexpr int kSize = 200;
inline constexpr int kBlocks = 8;
inline constexpr int kFramesPerBlock = 12;

// The window the way the headless converter fills it: fixed texts, the
// check box set, nothing shown.
class BenchHost : public engine::WindowOperations {
 public:
  explicit BenchHost(std::vector<std::filesystem::path> gifs,
                     std::filesystem::path exe_name = "/nonexistent/tessevar")
      : exe_name_(std::move(exe_name)) {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      texts_[static_cast<std::size_t>(slot - 1)] =
          gifs[static_cast<std::size_t>(slot - 1)].u16string();
  }
  std::u16string SlotText(int slot) override { return texts_[static_cast<std::size_t>(slot - 1)]; }
  void SetSlotColor(int, engine::SlotColor) override {}
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return 65; }
  void SetProgressPosition(int) override {}
  bool ClampChecked() override { return true; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  void ProcessMessages() override { ++frames; }
  std::filesystem::path ExeName() override { return exe_name_; }
  int frames = 0;

 private:
  std::filesystem::path exe_name_;
  std::array<std::u16string, engine::kSlotCount> texts_;
  platform::TBitmap32 preview_;
};

// The animation of creature `creature` (0 to 12): the same bytes every time.
testing_support::GifBytes CreatureGif(int creature);

// Writes the 13 animations into the folder as creature1.gif to
// creature13.gif and returns their paths; adds their size to *bytes.
std::vector<std::filesystem::path> WriteCreatureGifs(const std::filesystem::path& folder,
                                                     std::uintmax_t* bytes = nullptr);

}  // namespace bench
