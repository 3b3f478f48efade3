// A window of plain values for the form: what a toolkit's view holds, with
// the open dialog answered from a queue and the focus kept as a control of
// the description.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/slot_table.h"
#include "platform/bitmap32.h"
#include "platform/version.h"
#include "ui/form/main_form.h"

namespace ui::form {

class FakeView : public FormView {
 public:
  FakeView() {
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = engine::SlotDefaultTexts[i];
  }

  std::u16string FieldText(int slot) override { return texts.at(Index(slot)); }
  void SetFieldText(int slot, std::u16string_view text) override { texts.at(Index(slot)) = text; }
  void SetFieldColor(int slot, FieldColor color) override { colors.at(Index(slot)) = color; }
  void SetConvertEnabled(bool enabled) override {
    convert_enabled = enabled;
    // A disabled control loses the focus. Where it goes is the toolkit's:
    // nowhere on Win32, the next tab stop on Qt.
    if (!enabled && focus == FindControl("Button1")) focus = focus_after_disabling;
  }
  bool CheckBoxChecked() override { return checked; }
  int ProgressMax() override { return 65; }
  void SetProgressPosition(int position) override { progress_position = position; }
  platform::TBitmap32& PreviewRaster() override { return preview; }
  void SetPreviewColor(ColorValue color) override { preview_color = color; }
  std::u16string Caption() override { return caption; }
  void SetCaption(std::u16string_view text) override { caption = text; }
  const ControlDescription* FocusedControl() override { return focus; }
  void SetFocus(const ControlDescription& control) override {
    focus = &control;
    ++focus_settings;
  }
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override {
    shown.push_back({std::u16string(title), std::u16string(proposed)});
    if (on_dialog) on_dialog();
    if (answers.empty()) throw std::logic_error("the dialog was shown once too often");
    std::optional<std::u16string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ProcessMessages() override {
    ++message_calls;
    if (on_messages) on_messages();
  }

  // The dialog's answers: a path, or nothing for Cancel.
  void Choose(std::u16string path) { answers.emplace_back(std::move(path)); }
  void Cancel() { answers.emplace_back(std::nullopt); }

  struct Shown {
    std::u16string title;
    std::u16string proposed;
  };

  std::array<std::u16string, engine::kSlotCount> texts;
  std::array<FieldColor, engine::kSlotCount> colors{};
  bool convert_enabled = true;
  bool checked = true;
  int progress_position = 0;
  platform::TBitmap32 preview;
  ColorValue preview_color = 0x808080;
  std::u16string caption = u"Tessevar " + std::u16string(platform::kVersionUtf16);
  const ControlDescription* focus = nullptr;
  const ControlDescription* focus_after_disabling = nullptr;
  int focus_settings = 0;
  std::deque<std::optional<std::u16string>> answers;
  std::vector<Shown> shown;
  int message_calls = 0;
  std::function<void()> on_messages;
  // Runs while the dialog is open: what the toolkit does meanwhile (the
  // focus moved on reactivation, say).
  std::function<void()> on_dialog;

 private:
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
};

}  // namespace ui::form
