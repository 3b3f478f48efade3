#include "engine/conversion_run.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "engine/convert_animation.h"
#include "engine/export/window_export.h"
#include "engine/export_names.h"
#include "engine/slot_table.h"
#include "engine/steady.h"
#include "formats/gif_image.h"
#include "platform/string_list.h"

namespace engine {
namespace {

// Gives Convert back after a run that ended in an error, while the error
// itself goes on unchanged to whoever shows it. The engine leaves the rest as
// the failed run left it (the failing slot's field yellow, the slots before
// it lime, the preview and the progress bar where the run stopped), so that
// the failure box is read against the slot it is about; once the box has
// closed, the window's form takes back the look of a run (MainForm::
// FailureShown).
class EnableConvertOnFailure {
 public:
  explicit EnableConvertOnFailure(WindowOperations& window) : window_(window) {}
  EnableConvertOnFailure(const EnableConvertOnFailure&) = delete;
  EnableConvertOnFailure& operator=(const EnableConvertOnFailure&) = delete;

  ~EnableConvertOnFailure() {
    if (dismissed_) return;
    // An error thrown from here, while the first one unwinds, would end the
    // program; the first error is the one to show, so a second is dropped.
    try {
      window_.SetConvertEnabled(true);
    } catch (...) {
    }
  }

  void Dismiss() { dismissed_ = true; }

 private:
  WindowOperations& window_;
  bool dismissed_ = false;
};

// The normal end of a run: Convert back and every field in its normal colour.
void RestoreControls(WindowOperations& window) {
  window.SetConvertEnabled(true);
  for (int slot = 1; slot <= kSlotCount; ++slot) window.SetSlotColor(slot, SlotColor::Window);
}

// With SteadyScope::All, what the run finds before its first slot: the
// anchor of every given slot's kept frames. Each GIF is loaded for its
// boxes and let go before the next, and its conversion loads it again, as
// it would without a steady scope: on the machines measured a fresh page of
// memory costs more than decoding a frame, so the run holds neither the
// slots' GIFs nor their frames' indices meanwhile (a full creature's 13
// GIFs take 4 MB, their kept frames' indices 31 MB), and decodes each kept
// frame twice instead. Should a GIF change between its look and its
// conversion, its frames are still cropped around their own figures,
// widened to the anchor (SteadyBox never narrows a box): only the
// steadiness suffers. The slots' texts are read as they stand before the
// first slot: only the converter asks for it, and its texts do not change
// during a run. A slot whose GIF cannot be read gives no boxes; its
// conversion then fails as it would.
SteadyAnchor RunAnchor(WindowOperations& window, const RunHooks& hooks) {
  std::vector<Rect> boxes;
  formats::TGIFImage gif;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const std::u16string text = window.SlotText(slot);
    if (text == SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) continue;
    try {
      LoadGif(text, gif);
      const std::vector<Rect> slot_boxes = KeptFigureBoxes(gif, hooks);
      boxes.insert(boxes.end(), slot_boxes.begin(), slot_boxes.end());
    } catch (const std::exception&) {
    }
  }
  return FindAnchor(boxes);
}

}  // namespace

void Button1Click(WindowOperations& window) {
  const std::filesystem::path folder = ExportFolder(window.ExeName());
  // One transaction on Export: a failed or killed run leaves it as it was.
  WindowExport sink;
  RunHooks hooks;
  hooks.sink = &sink;
  RunConversion(window, folder, hooks);
}

void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder) {
  RunConversion(window, export_folder, RunHooks{});
}

void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder,
                   const RunHooks& given_hooks) {
  // With one anchor for the whole run, every slot's boxes are known before
  // the first frame is written.
  const bool run_anchor = given_hooks.steady == SteadyScope::All;
  RunHooks steady_hooks;
  if (run_anchor) {
    steady_hooks = given_hooks;
    steady_hooks.run_anchor = RunAnchor(window, given_hooks);
  }
  const RunHooks& hooks = run_anchor ? steady_hooks : given_hooks;
  platform::TStringList frame_list;
  // The hooks stay the caller's; the run tells its events through its own
  // copy of the list.
  ObserverList observers = hooks.observers;

  hooks.sink->PrepareFolder(export_folder);

  window.SetConvertEnabled(false);
  EnableConvertOnFailure restore(window);

  for (int slot = 1; slot <= kSlotCount; ++slot) {
    // Read only now: a Reset or a picker during an earlier slot counts.
    const std::u16string text = window.SlotText(slot);
    if (text != SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) {
      window.SetSlotColor(slot, SlotColor::Yellow);
      observers.SlotStarted(slot);
      ConvertAnimation(window, FirstGroupNumber(slot), text, export_folder, frame_list, hooks);
      // A file of this slot that fails fails this slot, not the one after.
      hooks.sink->CatchUp();
      observers.SlotFinished(slot);
    }
    window.SetSlotColor(slot, SlotColor::Lime);
  }

  hooks.sink->WriteFrameList(frame_list, PathInFolder(export_folder, kFrameListName));

  restore.Dismiss();
  RestoreControls(window);
  window.PreviewRaster().Clear(platform::kBackgroundGray);
  window.SetProgressPosition(window.ProgressMax());
}

}  // namespace engine
