// The form as data against the window's layout tables: every control, the
// tab order and the window's settings.
#include "ui/form/form_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/slot_table.h"
#include "platform/version.h"

namespace ui::form {
namespace {

using platform::Rect;

// One expected row of the form. For an edit field the caption is its initial text, and slot is 0
// for a control that belongs to no slot.
struct Expected {
  std::string name;
  ControlKind kind;
  std::u16string caption;
  Rect bounds;
  int tab_order;
  bool tab_stop;
  Command command;
  int slot;
};

// The layout as the designer laid it out, written out in full so that a
// slip in the generated rows (slot 6's field one pixel above its button,
// say) shows up here.
std::vector<Expected> Layout() {
  // The rows are 24 pixels apart, with slot 6's field as the one exception; the button tops below
  // keep to the step throughout.
  const int field_tops[] = {8, 32, 56, 80, 104, 127, 152, 176, 200, 224, 248, 272, 296};
  const int button_tops[] = {8, 32, 56, 80, 104, 128, 152, 176, 200, 224, 248, 272, 296};
  const std::u16string texts[] = {
      u"Walk / Chůze",        u"Run / Běh",        u"Idle / Stání na místě", u"Eat / Jedení, dávání do pusy",
      u"Alert / Zpozornění",  u"Attack 1 / Útok",  u"Attack 2 / Útok",       u"Get Hit / Dostat zásah",
      u"Die 1 / Umření",      u"Idle / Stání na místě", u"Fidget / Vtrtění", u"Lie Down / Lehnutí",
      u"Die 2 / Umření"};
  std::vector<Expected> layout;
  // A field's tab order equals its slot number, because Convert holds 0.
  auto field = [&](int slot) {
    layout.push_back({"Edit" + std::to_string(slot), ControlKind::Edit, texts[slot - 1],
                      Rect::FromSize(8, field_tops[slot - 1], 314, 21), slot, true, Command::None, slot});
  };
  // The rows follow the order of declaration, which is not the tab order: Convert is declared
  // second, between the first two fields, yet comes first when tabbing.
  field(1);
  layout.push_back({"Button1", ControlKind::Button, u"Convert | Konvertovat", Rect::FromSize(496, 320, 120, 25), 0,
                    true, Command::Convert, 0});
  for (int slot = 2; slot <= 13; ++slot) field(slot);
  // Button1 is Convert, so the picker of slot n is called Button n+1: slot 1 has Button2 and slot
  // 13 has Button14. Their tab orders run from 14 to 26, straight after the fields.
  for (int slot = 1; slot <= 13; ++slot)
    layout.push_back({"Button" + std::to_string(slot + 1), ControlKind::Button, u"...",
                      Rect::FromSize(320, button_tops[slot - 1], 25, 18), 13 + slot, true, Command::Pick, slot});
  layout.push_back(
      {"ProgressBar", ControlKind::ProgressBar, u"", Rect::FromSize(8, 347, 608, 17), 27, false, Command::None, 0});
  layout.push_back({"CheckBox", ControlKind::CheckBox,
                    u"Remove transparency from animation | Odstranění průhledných oblastí z animace",
                    Rect::FromSize(8, 324, 409, 17), 28, true, Command::None, 0});
  layout.push_back(
      {"Button15", ControlKind::Button, u"Reset", Rect::FromSize(432, 320, 58, 25), 29, true, Command::Reset, 0});
  // The preview's right edge, 351 + 265 = 616, is also that of the Convert button (496 + 120) and
  // of the progress bar (8 + 608).
  layout.push_back({"img", ControlKind::Image32, u"", Rect::FromSize(351, 8, 265, 306), 30, false, Command::None, 0});
  return layout;
}

TEST(FormDescription, EveryControlInDeclaredOrderAsDesigned) {
  const std::vector<Expected> layout = Layout();
  // The addresses of these elements are compared with FindControl's results below, so Controls()
  // has to hand out a view of lasting rows. A container returned by value would hold copies and
  // fail that check.
  const auto controls = Controls();
  // Fatal on purpose: the loop indexes both lists with the same number.
  ASSERT_EQ(controls.size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Expected& want = layout[i];
    const ControlDescription& got = controls[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.caption, want.caption);
    EXPECT_EQ(got.bounds, want.bounds);
    EXPECT_EQ(got.tab_order, want.tab_order);
    EXPECT_EQ(got.tab_stop, want.tab_stop);
    EXPECT_EQ(got.command, want.command);
    EXPECT_EQ(got.slot, want.slot);
    // Compares addresses, not contents: looking a control up by name must lead to the very row in
    // the list. The form relies on such identity, as the fake view tests for focus by comparing
    // pointers.
    EXPECT_EQ(FindControl(want.name), &got);
  }
  EXPECT_EQ(FindControl("OpenPictureDialog"), nullptr);  // not a visible control
  EXPECT_EQ(FindControl("Edit14"), nullptr);
}

// Should a caption drift from its default text by a single letter, an untouched field would no
// longer equal the text it is compared with.
TEST(FormDescription, FieldCaptionsAreTheSlotDefaultTexts) {
  // The run's skip test compares a field with these very texts.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    EXPECT_EQ(SlotField(slot).caption, engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) << slot;
}

// Every field spans 8 to 322 and every picker starts at 320, which gives the two shared pixels.
TEST(FormDescription, SlotRowsPairAFieldWithItsPicker) {
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(SlotField(slot).name, "Edit" + std::to_string(slot));
    EXPECT_EQ(PickerButton(slot).name, "Button" + std::to_string(slot + 1));
    // The button sits right of its field, overlapping its last two pixels.
    EXPECT_EQ(PickerButton(slot).bounds.left, SlotField(slot).bounds.right - 2);
  }
  // Slots run from 1 to 13. The numbers just outside must throw, and not return a neighbouring
  // row: going by the names alone, slot 0 would make Button1, the Convert button, a picker.
  EXPECT_THROW(SlotField(0), std::out_of_range);
  EXPECT_THROW(SlotField(14), std::out_of_range);
  EXPECT_THROW(PickerButton(0), std::out_of_range);
  EXPECT_THROW(PickerButton(14), std::out_of_range);
}

TEST(FormDescription, EveryControlLiesInsideTheClientArea) {
  const FormSettings& settings = Settings();
  for (const ControlDescription& control : Controls()) {
    SCOPED_TRACE(std::string(control.name));
    EXPECT_GE(control.bounds.left, 0);
    EXPECT_GE(control.bounds.top, 0);
    // The right and bottom edges are left plus width and top plus height, the first column and row
    // outside the control, so being equal to the client size still counts as inside. The progress
    // bar gets there exactly with 347 + 17 = 364.
    EXPECT_LE(control.bounds.right, settings.client_width);
    EXPECT_LE(control.bounds.bottom, settings.client_height);
  }
  // The progress bar's lower edge is the client area's.
  EXPECT_EQ(FindControl("ProgressBar")->bounds.bottom, settings.client_height);
}

TEST(FormDescription, TabOrderStartsWithConvertAndSkipsWhatTakesNoFocus) {
  // The expected order leaves out 27 and 30, the progress bar and the preview, which leaves 29
  // stops out of 31 controls.
  std::vector<std::string> expected = {"Button1"};
  for (int slot = 1; slot <= 13; ++slot) expected.push_back("Edit" + std::to_string(slot));
  for (int button = 2; button <= 14; ++button) expected.push_back("Button" + std::to_string(button));
  expected.push_back("CheckBox");
  expected.push_back("Button15");
  std::vector<std::string> order;
  for (const ControlDescription* control : TabOrder()) order.emplace_back(control->name);
  EXPECT_EQ(order, expected);

  // Tab orders 0 to 30 each once: the progress bar and the preview keep
  // theirs though they are no tab stops.
  std::set<int> tab_orders;
  for (const ControlDescription& control : Controls()) tab_orders.insert(control.tab_order);
  // A set drops duplicates, so a size equal to the number of controls means that no number is used
  // twice. With 31 different whole numbers from 0 to 30, none can be missing either.
  EXPECT_EQ(tab_orders.size(), Controls().size());
  EXPECT_EQ(*tab_orders.begin(), 0);
  EXPECT_EQ(*tab_orders.rbegin(), 30);
}

TEST(FormDescription, NextTabStopGoesRoundTheTabOrderSkippingWhatCannotTakeTheFocus) {
  const auto all = [](const ControlDescription&) { return true; };
  // Stands for the form with its Convert button disabled.
  const auto not_convert = [](const ControlDescription& control) { return control.name != "Button1"; };
  const auto none = [](const ControlDescription&) { return false; };
  // Turns the null result for "no control" into a printable word, so that all cases compare as
  // strings.
  const auto name = [](const ControlDescription* control) { return control ? std::string(control->name) : "none"; };
  struct Case {
    const char* what;
    const char* from;  // null: no control has the focus
    bool backwards;
    // The caller decides through this test which stops are available at the moment; the
    // description itself knows only the fixed tab stops.
    std::function<bool(const ControlDescription&)> can_take_focus;
    std::string expected;
  };
  const Case cases[] = {
      {"Convert to the first field", "Button1", false, all, "Edit1"},
      {"last field to the first picker", "Edit13", false, all, "Button2"},
      {"check box to Reset", "CheckBox", false, all, "Button15"},
      {"Reset round to Convert", "Button15", false, all, "Button1"},
      {"Reset round past a disabled Convert", "Button15", false, not_convert, "Edit1"},
      {"Shift+Tab from Convert round to Reset", "Button1", true, all, "Button15"},
      {"Shift+Tab from the first field past a disabled Convert", "Edit1", true, not_convert, "Button15"},
      {"none has it: the first", nullptr, false, all, "Button1"},
      {"none has it, backwards: the last", nullptr, true, all, "Button15"},
      {"from a control that is no tab stop: the first", "ProgressBar", false, all, "Button1"},
      {"nothing can take it", "Edit4", false, none, "none"},
  };
  // A null start and a start that is no tab stop are treated alike: the search has no place to go
  // on from and begins at the end it is heading away from. When nothing can take the focus the
  // search must give up with null and not circle for ever.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name(NextTabStop(c.from ? FindControl(c.from) : nullptr, c.backwards, c.can_take_focus)), c.expected);
  }
  // Tab from Convert visits every stop once and comes back.
  const ControlDescription* at = FindControl("Button1");
  std::vector<const ControlDescription*> visited;
  // The step comes before the test because the walk starts on the control it has to return to. The
  // size limit ends the loop if the walk never meets Convert again: it then stops with one entry
  // too many, and the count below fails.
  do {
    at = NextTabStop(at, false, all);
    visited.push_back(at);
  } while (at != FindControl("Button1") && visited.size() <= TabOrder().size());
  EXPECT_EQ(visited.size(), TabOrder().size());
}

// The first member selects the system's window colour, in which case the number is not a colour of
// its own. The others hold red in the lowest byte, so yellow is 0x00FFFF; read as RGB that number
// would be cyan.
TEST(FormDescription, SlotFieldColours) {
  EXPECT_EQ(SlotFieldColor(engine::SlotColor::Window), (FieldColor{true, 0}));
  EXPECT_EQ(SlotFieldColor(engine::SlotColor::Yellow), (FieldColor{false, 0x00FFFF}));
  EXPECT_EQ(SlotFieldColor(engine::SlotColor::Lime), (FieldColor{false, 0x00FF00}));
}

TEST(FormDescription, WindowSettings) {
  const FormSettings& settings = Settings();
  EXPECT_EQ(settings.design_caption, u"Tessevar " + std::u16string(platform::kVersionUtf16));
  EXPECT_EQ(settings.caption_suffix, u" (x64)");
  EXPECT_EQ(settings.application_title, u"Tessevar");
  EXPECT_EQ(settings.client_width, 624);
  EXPECT_EQ(settings.client_height, 364);
  EXPECT_EQ(settings.design_dpi, 96);
  EXPECT_EQ(settings.font_name, u"Tahoma");
  EXPECT_EQ(settings.font_height, -11);
  EXPECT_EQ(settings.preview_design_color, 0x808080u);
  // In hexadecimal this is 0xAAAAAA, a lighter grey than the design colour above it.
  EXPECT_EQ(settings.preview_color, 11184810u);
  // "GIF Image (*.gif)|*.gif": one file type, its name and its pattern.
  ASSERT_EQ(settings.dialog_filter.size(), 1u);
  EXPECT_EQ(settings.dialog_filter[0].name, u"GIF Image (*.gif)");
  EXPECT_EQ(settings.dialog_filter[0].patterns, u"*.gif");
  EXPECT_EQ(settings.slot_converting_color, 0x00FFFFu);  // clYellow
  EXPECT_EQ(settings.slot_visited_color, 0x00FF00u);     // clLime
  EXPECT_EQ(settings.progress_min, 0);
  EXPECT_EQ(settings.progress_max, 65);
  // The box starts ticked, so removing transparency is the default.
  EXPECT_TRUE(settings.check_box_checked);
}

// Each offset is the screen's edge plus half the difference, cut toward zero. On the second screen
// that is 1920 + (1280 - 640) / 2 = 2240. For 641 x 393 on 600 x 300 it is -41 / 2 = -20 and -93 /
// 2 = -46, the same place as for a window one pixel smaller each way.
TEST(FormDescription, CentredOnScreenCountsTheWholeWindow) {
  struct Case {
    Rect screen;
    int width, height;
    Rect expected;
  };
  const Case cases[] = {
      // A 640 x 392 window (client area and frame) on 1920 x 1080.
      {Rect::FromSize(0, 0, 1920, 1080), 640, 392, Rect::FromSize(640, 344, 640, 392)},
      // Odd differences: the extra pixel goes right and down.
      {Rect::FromSize(0, 0, 1025, 769), 640, 392, Rect::FromSize(192, 188, 640, 392)},
      // A second screen to the right of the first.
      {Rect::FromSize(1920, 0, 1280, 1024), 640, 392, Rect::FromSize(2240, 316, 640, 392)},
      // Larger than the screen: it sticks out on both sides alike.
      {Rect::FromSize(0, 0, 600, 300), 640, 392, Rect::FromSize(-20, -46, 640, 392)},
      {Rect::FromSize(0, 0, 600, 300), 641, 393, Rect::FromSize(-20, -46, 641, 393)},
  };
  for (const Case& c : cases) EXPECT_EQ(CentredOnScreen(c.screen, c.width, c.height), c.expected);
}

}  // namespace
}  // namespace ui::form
