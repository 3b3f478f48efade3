// TForm1 as data: every control's designer name, kind, caption, rectangle
// and tab order, and the window's own settings. Both toolkits build their
// window from this one description, and the tests check each toolkit's
// window against it, so the layout is written down exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/window_operations.h"
#include "platform/rect.h"

namespace ui::form {

enum class ControlKind {
  Edit,         // read-only one-line text field (a slot field)
  Button,       // push button
  CheckBox,     // two-state check box
  ProgressBar,  // smooth progress bar
  Image32,      // the preview pane
};

// A colour value as the window system keeps it (COLORREF): red in the lowest
// byte, then green, then blue.
using ColorValue = std::uint32_t;

// The background of a slot field: the system's colour for fields (clWindow),
// or a fixed colour value.
struct FieldColor {
  bool system_window = true;
  ColorValue value = 0;  // when not system_window
  friend bool operator==(const FieldColor&, const FieldColor&) = default;
};

// One file type of the open dialog: its name as the dialog lists it and the
// patterns of the file names it shows, separated by ";".
struct FileType {
  std::u16string_view name;
  std::u16string_view patterns;
};

// What a button does when clicked.
enum class Command {
  None,     // no handler (the check box, the preview pane, the fields)
  Convert,  // Button1Click: the conversion run
  Pick,     // Button2Click to Button14Click: the slot's picker
  Reset,    // Button15Click
};

struct ControlDescription {
  std::string_view name;  // designer name: "Edit1", "Button1", "img", ...
  ControlKind kind;
  std::u16string_view caption;  // a field's text at start, a button's caption
  platform::Rect bounds;  // client-area pixels at 96 dots per inch
  int tab_order;  // 0 first; the progress bar and the preview pane have one
                  // but are no tab stops
  bool tab_stop;
  Command command;
  int slot;  // 1 to 13 for slot fields and picker buttons, 0 otherwise
};

// The window's settings that are not controls.
struct FormSettings {
  std::u16string_view design_caption;  // "Tessevar 1.3.0", the version from the build
  std::u16string_view caption_suffix;  // appended by FormCreate: " (x64)"
  std::u16string_view application_title;  // the failure box's caption
  int client_width;
  int client_height;
  int design_dpi;
  std::u16string_view font_name;
  int font_height;  // negative: character height in pixels, as LOGFONT has it
  // The preview's background: clGray in the design, background gray from
  // FormCreate on.
  ColorValue preview_design_color;
  ColorValue preview_color;
  // A slot field's status during a run: clYellow while its GIF is
  // converted, clLime once the run has visited it; clWindow otherwise.
  ColorValue slot_converting_color;
  ColorValue slot_visited_color;
  // The open dialog's filter, "GIF Image (*.gif)|*.gif" in the design: one
  // file type, which is the one selected (filter index 1).
  std::span<const FileType> dialog_filter;
  int progress_min;
  int progress_max;
  bool check_box_checked;
};

inline constexpr int kControlCount = 31;  // every visible component

// Every visible component in its declared order (the dialog, which is not
// visible, is left out: its settings are in FormSettings).
std::span<const ControlDescription, kControlCount> Controls();
const FormSettings& Settings();

// The description of one control by its designer name, if there is one.
const ControlDescription* FindControl(std::string_view name);

// The slot field and picker button of a slot, 1 to 13.
const ControlDescription& SlotField(int slot);
const ControlDescription& PickerButton(int slot);

// The controls that take the focus from the Tab key, in tab order: Convert,
// the thirteen fields, the thirteen pickers, the check box and Reset.
std::vector<const ControlDescription*> TabOrder();

// Where Tab (Shift+Tab: backwards) moves the focus from the control that has
// it (null: none has): the next control in tab order that can take the
// focus now, going round from the last to the first. From none, the first
// (backwards: the last) that can. Null when no control can.
const ControlDescription* NextTabStop(const ControlDescription* from, bool backwards,
                                      const std::function<bool(const ControlDescription&)>& can_take_focus);

// The colour a slot field shows for its status.
FieldColor SlotFieldColor(engine::SlotColor status);

// Where a window of the given outer size, frame included, lies when it is
// centred on the screen: the whole window, not only its client area. Each
// offset truncated toward zero, so an odd pixel goes to the right and bottom.
platform::Rect CentredOnScreen(const platform::Rect& screen, int window_width, int window_height);

}  // namespace ui::form
