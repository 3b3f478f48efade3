// The window of plain values the conversion run is driven through in tests,
// benchmarks and fuzz targets: slot texts, colours, Convert, the check box,
// the progress bar and the preview raster as members, nothing shown.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "platform/bitmap32.h"

namespace testing_support {

class PlainWindow : public engine::WindowOperations {
 public:
  // Every field shows its default text, the check box is ticked.
  explicit PlainWindow(std::filesystem::path exe_name = "/nonexistent/bin/tessevar")
      : exe_name(std::move(exe_name)) {
    Reset();
    colors.fill(engine::SlotColor::Window);
  }

  // What Reset does in the window: every field back to its default text,
  // colours untouched.
  void Reset() {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      texts[Index(slot)] = std::u16string(engine::SlotDefaultTexts[Index(slot)]);
  }
  // As a picker would leave the field.
  void SetPath(int slot, const std::filesystem::path& path) { texts[Index(slot)] = path.u16string(); }

  std::u16string SlotText(int slot) override { return texts[Index(slot)]; }
  void SetSlotColor(int slot, engine::SlotColor color) override { colors[Index(slot)] = color; }
  void SetConvertEnabled(bool enabled) override { convert_enabled = enabled; }
  int ProgressMax() override { return progress_max; }
  void SetProgressPosition(int position) override { progress_position = position; }
  bool ClampChecked() override { return clamp; }
  platform::TBitmap32& PreviewRaster() override { return preview; }
  bool ShowsPreview() override { return shows_preview; }
  void ProcessMessages() override { ++message_calls; }
  std::filesystem::path ExeName() override { return exe_name; }

  std::array<std::u16string, engine::kSlotCount> texts;
  std::array<engine::SlotColor, engine::kSlotCount> colors;
  bool convert_enabled = true;
  bool clamp = true;
  int progress_max = 65;
  int progress_position = 0;
  int message_calls = 0;  // once per frame of a run
  platform::TBitmap32 preview;
  // As the window by default; false lets the run work on indices, as the
  // headless converter does.
  bool shows_preview = true;
  std::filesystem::path exe_name;

 protected:
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
};

}  // namespace testing_support
