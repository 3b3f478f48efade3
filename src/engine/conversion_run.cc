#include "engine/conversion_run.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>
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

// With SteadyScope::All, what the run finds before its first slot: every
// given slot's GIF, loaded once for the boxes and its conversion (so both
// see the same file), and the anchor of all of them. The frames decoded
// for the boxes are not held for the conversion as a slot's are: a full
// creature's 31 MB of indices, in memory at once, cost more in fresh pages
// than decoding each frame again. The slots' texts are read as they stand before the first
// slot: only the converter asks for it, and its texts do not change during
// a run. A slot whose GIF cannot be read gives no boxes; its conversion
// then loads it again and fails as it would.
struct RunSteadiness {
  std::array<std::u16string, kSlotCount> texts;
  std::array<std::unique_ptr<formats::TGIFImage>, kSlotCount> gifs;
  SteadyAnchor anchor;

  RunSteadiness(WindowOperations& window, const RunHooks& hooks) {
    std::vector<Rect> boxes;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const auto k = static_cast<std::size_t>(slot - 1);
      const std::u16string text = window.SlotText(slot);
      if (text == SlotDefaultTexts[k]) continue;
      try {
        auto gif = std::make_unique<formats::TGIFImage>();
        LoadGif(text, *gif);
        const std::vector<Rect> slot_boxes = KeptFigureBoxes(*gif, hooks);
        boxes.insert(boxes.end(), slot_boxes.begin(), slot_boxes.end());
        gifs[k] = std::move(gif);
        texts[k] = text;
      } catch (const std::exception&) {
      }
    }
    anchor = FindAnchor(boxes);
  }

  // The slot's GIF as loaded for the boxes, if the field still names it.
  const formats::TGIFImage* Loaded(int slot, const std::u16string& text) const {
    const auto k = static_cast<std::size_t>(slot - 1);
    return gifs[k] != nullptr && texts[k] == text ? gifs[k].get() : nullptr;
  }
};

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
  std::optional<RunSteadiness> steadiness;
  RunHooks steady_hooks;
  if (given_hooks.steady == SteadyScope::All) {
    steadiness.emplace(window, given_hooks);
    steady_hooks = given_hooks;
    steady_hooks.run_anchor = steadiness->anchor;
  }
  const RunHooks& hooks = steadiness ? steady_hooks : given_hooks;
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
      const formats::TGIFImage* loaded = steadiness ? steadiness->Loaded(slot, text) : nullptr;
      if (loaded != nullptr) {
        ConvertAnimation(window, FirstGroupNumber(slot), *loaded, export_folder, frame_list, hooks);
      } else {
        ConvertAnimation(window, FirstGroupNumber(slot), text, export_folder, frame_list, hooks);
      }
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
