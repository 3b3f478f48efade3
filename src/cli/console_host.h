// The window operations of the headless converter: the slot fields are plain
// texts, the check box a fixed state, the preview a raster nobody sees, and
// every call that would change a control changes nothing. What the run
// does is told by its events, to the console printer and the report.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "platform/bitmap32.h"

namespace cli {

class ConsoleHost : public engine::WindowOperations {
 public:
  ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp);

  std::u16string SlotText(int slot) override;
  void SetSlotColor(int, engine::SlotColor) override {}
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return engine::kGroupCount; }
  void SetProgressPosition(int) override {}
  bool ClampChecked() override { return clamp_; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  // Nothing is shown: the run may leave the raster alone.
  bool ShowsPreview() override { return false; }
  void ProcessMessages() override {}
  std::filesystem::path ExeName() override;

  // From now on the slots up to `slot` read as left at their default text,
  // so that a run started again goes on after them (--check past a failing
  // slot).
  void SkipThrough(int slot) { skipped_through_ = slot; }
  // The slot reads as left at its default text: a slot whose GIF failed
  // the look before the run (--check goes on with the others).
  void Skip(int slot) { skipped_.at(static_cast<std::size_t>(slot - 1)) = true; }

 private:
  std::array<std::u16string, engine::kSlotCount> slot_texts_;
  bool clamp_;
  platform::TBitmap32 preview_;
  int skipped_through_ = 0;
  std::array<bool, engine::kSlotCount> skipped_{};
};

}  // namespace cli
