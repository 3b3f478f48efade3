/*
 * Builds the table of controls and the window settings once, and answers lookups on them by name,
 * slot and tab order. Every lookup returns references or pointers into the same static array, so
 * they stay valid after the call and can be compared by address. The remaining functions derive
 * focus movement, field colours and the centred window position. Slot numbers count from 1
 * throughout, while the arrays are indexed by slot - 1.
 */
#include "ui/form/form_description.h"

#include <algorithm>
#include <stdexcept>

#include "engine/slot_table.h"
#include "platform/version.h"

namespace ui::form {
namespace {

// Field tops; the picker buttons share them but for slot 6, whose field sits
// one pixel above its button (127 against 128).
constexpr std::array<int, engine::kSlotCount> kFieldTops = {8,   32,  56,  80,  104, 127, 152,
                                                           176, 200, 224, 248, 272, 296};
// Kept apart from the field tops only for slot 6; a row moved in one array has to move in the
// other.
constexpr std::array<int, engine::kSlotCount> kPickerTops = {8,   32,  56,  80,  104, 128, 152,
                                                            176, 200, 224, 248, 272, 296};
// These arrays supply the names both when the table is built and when SlotField and PickerButton
// search it, so a renamed control is still found.
constexpr std::array<std::string_view, engine::kSlotCount> kFieldNames = {
    "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13"};
// The numbers run one ahead of the slot, because Button1 is Convert: slot 1 has Button2 and slot
// 13 has Button14.
constexpr std::array<std::string_view, engine::kSlotCount> kPickerNames = {
    "Button2", "Button3",  "Button4",  "Button5",  "Button6",  "Button7", "Button8",
    "Button9", "Button10", "Button11", "Button12", "Button13", "Button14"};

// The designer gives each control's bounds as left, top, width and height.
using platform::Rect;

// Takes slots 1 to 13 unchecked. The slot also serves as tab position, so the fields follow
// Convert, which has 0.
ControlDescription Field(int slot) {
  const auto index = static_cast<std::size_t>(slot - 1);
  return {kFieldNames[index], ControlKind::Edit,  engine::SlotDefaultTexts[index],
          Rect::FromSize(8, kFieldTops[index], 314, 21),
          slot,               true,               Command::None,                   slot};
}

// Tab positions continue after the fields: 13 + 1 = 14 for the first picker, 13 + 13 = 26 for the
// last.
ControlDescription Picker(int slot) {
  const auto index = static_cast<std::size_t>(slot - 1);
  return {kPickerNames[index], ControlKind::Button, u"...",        Rect::FromSize(320, kPickerTops[index], 25, 18),
          13 + slot,           true,                Command::Pick, slot};
}

std::array<ControlDescription, kControlCount> MakeControls() {
  // Tab position 0 makes this the first stop although the table lists it second.
  const ControlDescription convert{"Button1", ControlKind::Button, u"Convert | Konvertovat",
                                   Rect::FromSize(496, 320, 120, 25),
                                   0,         true,                Command::Convert,        0};
  // The progress bar has a place in the tab order but, like every progress
  // bar of the platform, takes no focus from the Tab key.
  const ControlDescription progress{"ProgressBar", ControlKind::ProgressBar, u"", Rect::FromSize(8, 347, 608, 17),
                                    27,            false,                    Command::None, 0};
  const ControlDescription check{"CheckBox",
                                 ControlKind::CheckBox,
                                 u"Remove transparency from animation | Odstranění průhledných oblastí z animace",
                                 Rect::FromSize(8, 324, 409, 17),
                                 28,
                                 true,
                                 Command::None,
                                 0};
  const ControlDescription reset{"Button15", ControlKind::Button, u"Reset", Rect::FromSize(432, 320, 58, 25),
                                 29,         true,                Command::Reset, 0};
  // The right edge is 351 + 265 = 616, the same as for Convert (496 + 120) and the progress bar (8
  // + 608), which leaves 8 pixels of the client width of 624.
  const ControlDescription image{
      "img", ControlKind::Image32, u"", Rect::FromSize(351, 8, 265, 306), 30, false, Command::None, 0};

  // Declared order: Edit1, Button1, Edit2 to Edit13, Button2 to Button14,
  // (OpenPictureDialog), ProgressBar, CheckBox, Button15, img.
  std::array<ControlDescription, kControlCount> controls{};
  // The entries add up to 2 + 12 + 13 + 4 = 31, which is kControlCount. Indexing is unchecked, so
  // a control added here needs that constant raised too; a constant set too high would leave blank
  // entries at the end.
  std::size_t next = 0;
  controls[next++] = Field(1);
  controls[next++] = convert;
  for (int slot = 2; slot <= engine::kSlotCount; ++slot) controls[next++] = Field(slot);
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) controls[next++] = Picker(slot);
  controls[next++] = progress;
  controls[next++] = check;
  controls[next++] = reset;
  controls[next++] = image;
  return controls;
}

const std::array<ControlDescription, kControlCount>& AllControls() {
  // Static, because callers keep pointers into the array and NextTabStop recognises the focused
  // control by its address.
  static const std::array<ControlDescription, kControlCount> controls = MakeControls();
  return controls;
}

// "Tessevar 1.3.0": the program's name and its version.
const std::u16string& DesignCaption() {
  // FormSettings holds only a view of this text, so the string has to live as long as the settings
  // do.
  static const std::u16string caption = u"Tessevar " + std::u16string(platform::kVersionUtf16);
  return caption;
}

// The open dialog's one file type.
constexpr std::array<FileType, 1> kDialogFilter = {{{u"GIF Image (*.gif)", u"*.gif"}}};

}  // namespace

std::span<const ControlDescription, kControlCount> Controls() { return AllControls(); }

const FormSettings& Settings() {
  // Colour values read blue, green, red from the high byte down: 0x00FFFF is full green and red,
  // which is yellow. Sizes are for 96 dots per inch, like the control bounds.
  static const FormSettings settings{
      .design_caption = DesignCaption(),
      .caption_suffix = u" (x64)",
      .application_title = u"Tessevar",
      .client_width = 624,
      .client_height = 364,
      .design_dpi = 96,
      .font_name = u"Tahoma",
      .font_height = -11,
      .preview_design_color = 0x808080,  // clGray
      .preview_color = 0xAAAAAA,         // 11184810: red, green and blue 170
      .slot_converting_color = 0x00FFFF,  // clYellow
      .slot_visited_color = 0x00FF00,     // clLime
      .dialog_filter = kDialogFilter,
      .progress_min = 0,
      .progress_max = engine::kGroupCount,
      .check_box_checked = true,
  };
  return settings;
}

const ControlDescription* FindControl(std::string_view name) {
  for (const ControlDescription& control : AllControls())
    if (control.name == name) return &control;
  // An unknown name is an ordinary result, so callers passing a name from elsewhere must test for
  // null.
  return nullptr;
}

const ControlDescription& SlotField(int slot) {
  // Checked before the index is formed, as slot 0 would otherwise wrap to a huge one. Past this
  // point the search cannot fail, because the table was built from the same names.
  if (slot < 1 || slot > engine::kSlotCount) throw std::out_of_range("slot number");
  return *FindControl(kFieldNames[static_cast<std::size_t>(slot - 1)]);
}

const ControlDescription& PickerButton(int slot) {
  if (slot < 1 || slot > engine::kSlotCount) throw std::out_of_range("slot number");
  return *FindControl(kPickerNames[static_cast<std::size_t>(slot - 1)]);
}

std::vector<const ControlDescription*> TabOrder() {
  std::vector<const ControlDescription*> order;
  for (const ControlDescription& control : AllControls())
    if (control.tab_stop) order.push_back(&control);
  // Tab positions are unique, so the unstable sort still gives one definite order. The table
  // itself is not in tab order: Edit1 comes before Convert there.
  std::sort(order.begin(), order.end(),
            [](const ControlDescription* a, const ControlDescription* b) { return a->tab_order < b->tab_order; });
  return order;
}

const ControlDescription* NextTabStop(const ControlDescription* from, bool backwards,
                                      const std::function<bool(const ControlDescription&)>& can_take_focus) {
  std::vector<const ControlDescription*> stops = TabOrder();
  // Reversing the list lets one forward search serve both directions; with no control focused,
  // Shift+Tab then starts at Reset.
  if (backwards) std::reverse(stops.begin(), stops.end());
  // Where to start looking: after the control that has the focus, or from
  // the beginning when none of the stops has it.
  const auto current = std::find(stops.begin(), stops.end(), from);
  // A control that is no tab stop, such as the preview pane, counts as no focus and also starts
  // the search at 0.
  const std::size_t start = current == stops.end() ? 0 : static_cast<std::size_t>(current - stops.begin()) + 1;
  for (std::size_t step = 0; step < stops.size(); ++step) {
    // Of 29 stops Reset has index 28, so start is 29 and the first candidate is 29 % 29 = 0,
    // Convert. The last step comes back to the focused control itself, which is returned when it
    // alone can take the focus.
    const ControlDescription* candidate = stops[(start + step) % stops.size()];
    if (can_take_focus(*candidate)) return candidate;
  }
  return nullptr;
}

// Only a running or visited slot gets a fixed colour.
FieldColor SlotFieldColor(engine::SlotColor status) {
  switch (status) {
    case engine::SlotColor::Yellow:
      return {false, Settings().slot_converting_color};
    case engine::SlotColor::Lime:
      return {false, Settings().slot_visited_color};
    case engine::SlotColor::Window:
      break;
  }
  // Also reached for a status outside the listed ones. The 0 is a filler, as value counts only
  // when system_window is false.
  return {true, 0};
}

platform::Rect CentredOnScreen(const platform::Rect& screen, int window_width, int window_height) {
  // Adding the screen's origin keeps the window on a screen that does not start at 0: with left
  // 1920, width 1920 and a window 641 wide, the result is 1920 + 1279 / 2 = 2559. A window wider
  // than the screen gets a negative offset and sticks out on both sides.
  return platform::Rect::FromSize(screen.left + (screen.Width() - window_width) / 2,
                                  screen.top + (screen.Height() - window_height) / 2, window_width, window_height);
}

}  // namespace ui::form
