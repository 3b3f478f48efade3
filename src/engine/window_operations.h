// What the conversion run and the animation conversion reach the window
// through. The main window implements it with its controls, the headless
// converter with plain values, the tests with a recording fake.
#pragma once

#include <filesystem>
#include <string>

#include "platform/bitmap32.h"

namespace engine {

// Background colour of a slot field, its status during a run.
enum class SlotColor {
  Window,  // clWindow: no run is going on
  Yellow,  // clYellow: the slot is being converted
  Lime,    // clLime: the run has visited the slot
};

inline constexpr int kSlotCount = 13;

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // Slots are numbered 1 to 13.
  virtual std::u16string SlotText(int slot) = 0;
  virtual void SetSlotColor(int slot, SlotColor color) = 0;

  virtual void SetConvertEnabled(bool enabled) = 0;

  virtual int ProgressMax() = 0;
  virtual void SetProgressPosition(int position) = 0;

  // The clamp check box, read once per frame.
  virtual bool ClampChecked() = 0;

  // The preview raster: the working copy of the current source frame.
  virtual platform::TBitmap32& PreviewRaster() = 0;

  // Whether anybody sees the preview raster. A host that shows it (the
  // window) gets every frame assigned to it; for one that does not (the
  // headless converter) the run may work on a frame's colour-table indices
  // instead and leave the raster alone, which gives the same files, frame
  // list and observations with much less work per pixel.
  virtual bool ShowsPreview() = 0;

  // Handles pending window messages; other handlers may run in here.
  virtual void ProcessMessages() = 0;

  // Full path of the program's own file.
  virtual std::filesystem::path ExeName() = 0;
};

}  // namespace engine
