// The window's rules that no toolkit should decide on its own: what a picker
// and Reset do, when a close request ends the program, where the preview
// pane puts its raster, and how errors are worded in the failure display and
// at start-up. Each toolkit supplies the few operations these rules need and
// calls them from its event handlers.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "engine/window_operations.h"
#include "ui/form/form_description.h"

namespace ui::form {

// The title each slot's picker gives the file dialog, index 0 for slot 1.
// Fixed texts of their own: several differ in wording from the slot's
// default text, and they write the slash without spaces.
extern const std::array<std::u16string_view, engine::kSlotCount> kPickerTitles;

// Setting a slot field's text: all the pickers and Reset change.
class SlotFieldTexts {
 public:
  virtual ~SlotFieldTexts() = default;
  virtual void SetSlotFieldText(int slot, std::u16string_view text) = 0;
};

// The one open dialog the thirteen pickers share. Between uses it keeps its
// title and the last confirmed path, which it proposes as the file name.
class PictureDialog {
 public:
  virtual ~PictureDialog() = default;
  virtual void SetTitle(std::u16string_view title) = 0;
  // Modal. True when the user confirmed a file (FileName() then holds its
  // full path), false when cancelled: then nothing changes, the remembered
  // path included.
  virtual bool Execute() = 0;
  virtual std::u16string FileName() const = 0;
};

// The part of the dialog that is the same on every toolkit: the title it
// was given and the path it remembers. A toolkit only shows its open dialog.
class RememberingPictureDialog : public PictureDialog {
 public:
  void SetTitle(std::u16string_view title) override { title_ = title; }
  std::u16string Title() const { return title_; }
  // The remembered path is proposed; only a confirmed, non-empty choice
  // replaces it.
  bool Execute() override;
  std::u16string FileName() const override { return file_name_; }

 protected:
  // Shows the open dialog modally with the title and the proposed file name
  // (empty until the first choice). The chosen file's full path, or nothing
  // when the user cancelled.
  virtual std::optional<std::u16string> ShowOpenDialog(std::u16string_view title,
                                                       std::u16string_view proposed) = 0;

 private:
  std::u16string title_;
  std::u16string file_name_;
};

// A slot's picker: title set, dialog run; a confirmed, non-empty path goes
// into the slot's field. Nothing is tested about the path.
void PickSlot(int slot, PictureDialog& dialog, SlotFieldTexts& fields);

// Reset: the thirteen fields back to their default texts, in slot order.
// Colours, progress, preview, check box and dialog stay as they are.
void ResetSlots(SlotFieldTexts& fields);

// Closing the window during a run does not stop the run: the request is
// noted, the run finishes, and the program ends once the run's handler has
// returned.
class CloseRule {
 public:
  // True when the window may close at once (no run going on); otherwise the
  // request is noted and false is returned.
  bool CloseRequested();
  bool Running() const { return running_ > 0; }
  // True when a close was noted during a run and no run is going on any
  // more: the toolkit then ends its message loop with exit code 0.
  bool EndPending() const { return close_noted_ && running_ == 0; }

  // Marks a run for the time of its handler, on every way out.
  class RunScope {
   public:
    explicit RunScope(CloseRule& rule) : rule_(rule) { ++rule_.running_; }
    ~RunScope() { --rule_.running_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    CloseRule& rule_;
  };

 private:
  int running_ = 0;
  bool close_noted_ = false;
};

// Convert's click: the conversion run into Export beside the program, marked
// as running for the close rule. Errors pass out to the failure display.
void ConvertClick(engine::WindowOperations& window, CloseRule& close_rule);

// Where the preview pane puts a raster of the given size: centred, each
// offset truncated toward zero, so the odd pixel goes to the right and
// bottom; negative when the raster is larger than the pane.
Rect RasterPlace(int pane_width, int pane_height, int raster_width, int raster_height);

// The failure display's text for an error: its message (the innermost
// non-empty one when it wraps others), with a full stop added when the last
// character's code is above the full stop's. UTF-8.
std::string FailureText(std::exception_ptr error);

// The "Application Error" box's text for an error during start-up: the kind
// of error, where it arose and its message. UTF-8.
std::string StartupErrorText(std::exception_ptr error, std::string_view module);

// The caption of both kinds of box: the application title "Tessevar", and
// "Application Error" for a failed start-up.
inline constexpr std::u16string_view kStartupErrorCaption = u"Application Error";

}  // namespace ui::form
