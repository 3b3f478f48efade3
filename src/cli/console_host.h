// The window operations of the headless converter: the slot fields are plain
// texts, the check box a fixed state, and the status output goes to a stream
// as progress instead of onto controls.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "platform/bitmap32.h"

namespace cli {

class ConsoleHost : public engine::WindowOperations {
 public:
  enum class Progress {
    None,   // --quiet
    Lines,  // one line per converted slot, for logs and pipes
    Bar,    // a bar over the output groups, redrawn in place on a terminal
  };

  ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp,
              Progress progress, std::ostream& out);

  std::u16string SlotText(int slot) override;
  void SetSlotColor(int slot, engine::SlotColor color) override;
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return kGroupCount; }
  void SetProgressPosition(int position) override;
  bool ClampChecked() override { return clamp_; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  void ProcessMessages() override;
  std::filesystem::path ExeName() override;

  // Ends a bar that is still open, so that what follows starts on a line of
  // its own.
  void FinishOutput();

  int ConvertedSlots() const { return converted_slots_; }
  int WrittenFrames() const { return frames_; }

  static constexpr int kGroupCount = engine::kGroupCount;

 private:
  void DrawBar(int groups_done);

  std::array<std::u16string, engine::kSlotCount> slot_texts_;
  bool clamp_;
  Progress progress_;
  std::ostream& out_;
  platform::TBitmap32 preview_;

  int converting_slot_ = 0;  // the slot coloured yellow, 0 between slots
  int slot_frames_ = 0;
  int frames_ = 0;
  int converted_slots_ = 0;
  bool bar_open_ = false;
};

}  // namespace cli
