// The slot pickers and Reset: what the thirteen "..." buttons and Reset do
// to the slot fields, and the one open dialog the pickers share.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/window_operations.h"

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

}  // namespace ui::form
