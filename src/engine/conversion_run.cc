#include "engine/conversion_run.h"

#include <string>

#include "engine/convert_animation.h"
#include "engine/slot_table.h"
#include "platform/string_list.h"

namespace engine {
namespace {

// Gives the window back after a run that ended in an error: Convert enabled
// and every field in its normal colour, while the error itself goes on
// unchanged to whoever shows it. The preview and the progress bar keep what
// the failed run left, so the user sees where it stopped.
class RestoreWindowOnFailure {
 public:
  explicit RestoreWindowOnFailure(WindowOperations& window) : window_(window) {}
  RestoreWindowOnFailure(const RestoreWindowOnFailure&) = delete;
  RestoreWindowOnFailure& operator=(const RestoreWindowOnFailure&) = delete;

  ~RestoreWindowOnFailure() {
    if (dismissed_) return;
    // An error thrown from here, while the first one unwinds, would end the
    // program; the first error is the one to show, so a second is dropped.
    try {
      RestoreControls(window_);
    } catch (...) {
    }
  }

  void Dismiss() { dismissed_ = true; }

  static void RestoreControls(WindowOperations& window) {
    window.SetConvertEnabled(true);
    for (int slot = 1; slot <= kSlotCount; ++slot) window.SetSlotColor(slot, SlotColor::Window);
  }

 private:
  WindowOperations& window_;
  bool dismissed_ = false;
};

}  // namespace

std::filesystem::path ExportFolder(const std::filesystem::path& exe_name) {
  return PathInFolder(exe_name.parent_path(), "Export");
}

void Button1Click(WindowOperations& window) {
  RunConversion(window, ExportFolder(window.ExeName()));
}

void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder) {
  RunConversion(window, export_folder, RunHooks{});
}

void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder,
                   const RunHooks& hooks) {
  platform::TStringList frame_list;

  hooks.sink->PrepareFolder(export_folder);

  window.SetConvertEnabled(false);
  RestoreWindowOnFailure restore(window);

  for (int slot = 1; slot <= kSlotCount; ++slot) {
    // Read only now: a Reset or a picker during an earlier slot counts.
    const std::u16string text = window.SlotText(slot);
    if (text != SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) {
      window.SetSlotColor(slot, SlotColor::Yellow);
      ConvertAnimation(window, FirstGroupNumber(slot), text, export_folder, frame_list, hooks);
    }
    window.SetSlotColor(slot, SlotColor::Lime);
  }

  hooks.sink->WriteFrameList(frame_list, PathInFolder(export_folder, "liste.txt"));

  restore.Dismiss();
  RestoreWindowOnFailure::RestoreControls(window);
  window.PreviewRaster().Clear(platform::kBackgroundGray);
  window.SetProgressPosition(window.ProgressMax());
}

}  // namespace engine
