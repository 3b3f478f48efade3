// MainForm over a window of plain values: the creation event, each button's
// click, the dialog's memory, a run with the close rule, and what a run does
// to the colours, the preview and the focus before and after.
#include "ui/form/main_form.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/slot_table.h"
#include "platform/errors.h"
#include "platform/version.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"
#include "ui/form/slot_pickers.h"
#include "fake_view.h"

namespace ui::form {
namespace {

std::u16string DefaultText(int slot) {
  return std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
}

const ControlDescription& Convert() { return *FindControl("Button1"); }

// A GIF of eight blocks of one frame: five kept, one per output group.
void WriteWalk(const std::filesystem::path& path) {
  testing_support::Picture frame(4, 4);
  frame.Fill(1, 1, 3, 3, 0x102030);
  testing_support::WriteAnimation(path, std::vector<testing_support::Picture>(8, frame));
}

// The form with its program in a folder of the test's own, so that a run
// writes into <folder>/Export.
struct Window {
  testing_support::TempDir folder;
  FakeView view;
  MainForm form{view};
  Window() { form.SetExeName(folder / "tessevar"); }
};

TEST(MainForm, FormCreateAppendsToTheCaptionAndGivesThePreviewItsGray) {
  Window window;
  window.form.FormCreate();
  EXPECT_EQ(window.view.caption, u"Tessevar " + std::u16string(platform::kVersionUtf16) + u" (x64)");
  EXPECT_EQ(window.view.preview_color, 0xAAAAAAu);
  // Nothing else.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) EXPECT_EQ(window.view.texts[slot - 1], DefaultText(slot));
  EXPECT_TRUE(window.view.preview.Empty());
  EXPECT_EQ(window.view.progress_position, 0);
  EXPECT_EQ(window.view.focus_settings, 0);
}

TEST(MainForm, SlotColoursAreTheFormsValues) {
  Window window;
  window.form.SetSlotColor(2, engine::SlotColor::Yellow);
  window.form.SetSlotColor(3, engine::SlotColor::Lime);
  window.form.SetSlotColor(4, engine::SlotColor::Lime);
  window.form.SetSlotColor(4, engine::SlotColor::Window);
  EXPECT_EQ(window.view.colors[1], (FieldColor{false, 0x00FFFF}));  // clYellow, RGB(255, 255, 0)
  EXPECT_EQ(window.view.colors[2], (FieldColor{false, 0x00FF00}));  // clLime, RGB(0, 255, 0)
  EXPECT_TRUE(window.view.colors[3].system_window);                 // clWindow
  EXPECT_TRUE(window.view.colors[0].system_window);
}

TEST(MainForm, EachButtonRunsTheHandlerOfItsName) {
  for (const ControlDescription& control : Controls()) {
    SCOPED_TRACE(std::string(control.name));
    const std::string name(control.name);
    const int number = ClickHandlerNumber(control);
    if (control.kind != ControlKind::Button) {
      EXPECT_EQ(number, 0);
      continue;
    }
    EXPECT_EQ("Button" + std::to_string(number), name);
  }
  // A picker's click opens the dialog with its slot's title and fills that
  // slot's field; Reset's puts it back.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    Window window;
    window.view.Choose(u"/a/walk.gif");
    Click(window.form, PickerButton(slot));
    ASSERT_EQ(window.view.shown.size(), 1u);
    EXPECT_EQ(window.view.shown[0].title, kPickerTitles[static_cast<std::size_t>(slot - 1)]);
    for (int other = 1; other <= engine::kSlotCount; ++other)
      EXPECT_EQ(window.view.texts[other - 1], other == slot ? u"/a/walk.gif" : DefaultText(other));
    Click(window.form, *FindControl("Button15"));
    EXPECT_EQ(window.view.texts[slot - 1], DefaultText(slot));
  }
  // The fields, the check box, the progress bar and the preview have none.
  Window window;
  for (const char* name : {"Edit1", "CheckBox", "ProgressBar", "img"}) Click(window.form, *FindControl(name));
  EXPECT_TRUE(window.view.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(window.folder / "Export"));
}

TEST(MainForm, TheDialogRemembersOnlyAConfirmedNonEmptyChoice) {
  Window window;
  FakeView& view = window.view;
  view.Choose(u"C:\\anim\\walk.gif");
  view.Choose(u"");  // confirmed with nothing chosen: as a cancel
  view.Cancel();
  view.Choose(u"C:\\anim\\run.gif");
  window.form.Button2Click();   // slot 1
  window.form.Button6Click();   // slot 5
  window.form.Button14Click();  // slot 13
  window.form.Button3Click();   // slot 2
  ASSERT_EQ(view.shown.size(), 4u);
  EXPECT_EQ(view.shown[0].proposed, u"");
  EXPECT_EQ(view.shown[1].proposed, u"C:\\anim\\walk.gif");
  EXPECT_EQ(view.shown[2].proposed, u"C:\\anim\\walk.gif");
  EXPECT_EQ(view.shown[3].proposed, u"C:\\anim\\walk.gif");
  EXPECT_EQ(view.texts[0], u"C:\\anim\\walk.gif");
  EXPECT_EQ(view.texts[4], DefaultText(5));
  EXPECT_EQ(view.texts[12], DefaultText(13));
  EXPECT_EQ(view.texts[1], u"C:\\anim\\run.gif");
  EXPECT_EQ(window.form.OpenPictureDialog().FileName(), u"C:\\anim\\run.gif");
  EXPECT_EQ(window.form.OpenPictureDialog().Title(), kPickerTitles[1]);
}

TEST(MainForm, ConvertRunsIntoExportBesideTheProgramMarkedAsRunning) {
  Window window;
  std::vector<bool> running;
  std::vector<bool> may_close;
  window.view.on_messages = [&] {
    running.push_back(window.form.Running());
    may_close.push_back(window.form.CloseRequested());
  };
  WriteWalk(window.folder / "walk.gif");
  window.view.texts[0] = (window.folder / "walk.gif").u16string();
  Click(window.form, Convert());
  EXPECT_EQ(running, std::vector<bool>(5, true));
  EXPECT_EQ(may_close, std::vector<bool>(5, false));
  EXPECT_FALSE(window.form.Running());
  EXPECT_TRUE(window.form.EndPending());
  EXPECT_TRUE(std::filesystem::exists(window.folder / "Export" / "liste.txt"));
  EXPECT_TRUE(window.view.convert_enabled);
  EXPECT_EQ(window.view.progress_position, 65);
}

TEST(MainForm, AnErrorPassesOutAndTheRunIsOver) {
  Window window;
  window.view.texts[2] = (window.folder / "missing.gif").u16string();
  EXPECT_THROW(window.form.Button1Click(), platform::EFOpenError);
  EXPECT_FALSE(window.form.Running());
  EXPECT_FALSE(window.form.EndPending());
  EXPECT_TRUE(window.form.CloseRequested());
  EXPECT_TRUE(window.view.convert_enabled);
}

TEST(MainForm, ARunBeginsWithNormalColoursAndAGrayPreview) {
  Window window;
  FakeView& view = window.view;
  WriteWalk(window.folder / "walk.gif");
  // The first run fails at slot 3: slots 1 and 2 lime, 3 yellow, the last
  // frame of slot 2 in the preview.
  view.texts[0] = (window.folder / "walk.gif").u16string();
  view.texts[1] = (window.folder / "walk.gif").u16string();
  view.texts[2] = (window.folder / "missing.gif").u16string();
  EXPECT_THROW(window.form.Button1Click(), platform::EFOpenError);
  EXPECT_EQ(view.colors[0], SlotFieldColor(engine::SlotColor::Lime));
  EXPECT_EQ(view.colors[2], SlotFieldColor(engine::SlotColor::Yellow));
  ASSERT_FALSE(view.preview.Empty());
  EXPECT_NE(view.preview.PixelS(1, 1), platform::kBackgroundGray);

  // The next one fails at slot 1 already: only that slot shows a status,
  // and the preview holds no frame of the earlier run.
  view.texts[0] = (window.folder / "also-missing.gif").u16string();
  EXPECT_THROW(window.form.Button1Click(), platform::EFOpenError);
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    EXPECT_EQ(view.colors[slot - 1], SlotFieldColor(slot == 1 ? engine::SlotColor::Yellow : engine::SlotColor::Window))
        << slot;
  ASSERT_EQ(view.preview.Width(), 4);  // cleared, not emptied
  for (int y = 0; y < view.preview.Height(); ++y)
    for (int x = 0; x < view.preview.Width(); ++x) EXPECT_EQ(view.preview.PixelS(x, y), platform::kBackgroundGray);
}

TEST(MainForm, FocusGoesBackToConvertAfterARunThatTookItFromThere) {
  struct Case {
    const char* what;
    bool fails;
    const char* focus_at_start;   // null: none
    const char* focus_when_disabled;  // where the toolkit moves it, null: nowhere
    const char* focus_taken_during_run;  // a click during the run, null: none
    const char* expected;
  };
  const Case cases[] = {
      {"normal run, the focus lost with Convert", false, "Button1", nullptr, nullptr, "Button1"},
      {"failed run, the focus lost with Convert", true, "Button1", nullptr, nullptr, "Button1"},
      {"the toolkit moved it on by itself", false, "Button1", "Edit1", nullptr, "Edit1"},
      {"the user put it elsewhere during the run", false, "Button1", nullptr, "Edit5", "Edit5"},
      {"it was elsewhere at the start", false, "Edit3", nullptr, nullptr, "Edit3"},
      {"no control had it at the start", true, nullptr, nullptr, nullptr, nullptr},
  };
  auto control = [](const char* name) { return name ? FindControl(name) : nullptr; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    FakeView& view = window.view;
    WriteWalk(window.folder / "walk.gif");
    view.texts[0] = (window.folder / "walk.gif").u16string();
    if (c.fails) view.texts[1] = (window.folder / "missing.gif").u16string();
    view.focus = control(c.focus_at_start);
    view.focus_after_disabling = control(c.focus_when_disabled);
    view.on_messages = [&] {
      if (c.focus_taken_during_run) view.focus = control(c.focus_taken_during_run);
    };
    if (c.fails) {
      EXPECT_THROW(window.form.Button1Click(), platform::EFOpenError);
    } else {
      window.form.Button1Click();
    }
    EXPECT_EQ(view.focus, control(c.expected));
  }
}

TEST(MainForm, TheFailureDisplayEndsTheLookOfAFailedRun) {
  struct Case {
    const char* what;
    bool liste_fails;  // else slot 3's GIF is missing
    int yellow_after;  // the field kept yellow once the box is shown, 0: none
  };
  const Case cases[] = {
      {"slot 3 fails after two converted slots", false, 3},
      {"liste.txt cannot be written: no slot to mark", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    FakeView& view = window.view;
    WriteWalk(window.folder / "walk.gif");
    view.texts[0] = (window.folder / "walk.gif").u16string();
    view.texts[1] = (window.folder / "walk.gif").u16string();
    if (c.liste_fails) {
      // A folder where liste.txt would go: the file cannot be made.
      std::filesystem::create_directories(window.folder / "Export" / "liste.txt");
    } else {
      view.texts[2] = (window.folder / "missing.gif").u16string();
    }
    EXPECT_ANY_THROW(window.form.Button1Click());
    // While the box is up the window shows how far the run came.
    if (!c.liste_fails) {
      EXPECT_EQ(view.colors[1], SlotFieldColor(engine::SlotColor::Lime));
      EXPECT_EQ(view.colors[2], SlotFieldColor(engine::SlotColor::Yellow));
    }
    ASSERT_FALSE(view.preview.Empty());
    EXPECT_NE(view.preview.PixelS(1, 1), platform::kBackgroundGray);
    const int progress = view.progress_position;  // how far the run came
    EXPECT_GT(progress, 0);
    EXPECT_LT(progress, 65);

    window.form.FailureShown();
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      EXPECT_EQ(view.colors[slot - 1],
                SlotFieldColor(slot == c.yellow_after ? engine::SlotColor::Yellow : engine::SlotColor::Window))
          << slot;
    ASSERT_EQ(view.preview.Width(), 4);  // cleared, not emptied
    for (int y = 0; y < view.preview.Height(); ++y)
      for (int x = 0; x < view.preview.Width(); ++x) EXPECT_EQ(view.preview.PixelS(x, y), platform::kBackgroundGray);
    EXPECT_EQ(view.progress_position, progress);
    EXPECT_TRUE(view.convert_enabled);

    // A pick and Reset afterwards change no colour, and a second showing
    // (another error, later) changes nothing more.
    const std::array<FieldColor, engine::kSlotCount> marked = view.colors;
    view.Choose((window.folder / "walk.gif").u16string());
    window.form.Button2Click();
    window.form.Button15Click();
    view.preview.SetSize(2, 2);
    window.form.FailureShown();
    EXPECT_EQ(view.colors, marked);
    EXPECT_EQ(view.preview.PixelS(0, 0), 0u);
  }
}

TEST(MainForm, AnErrorShownDuringARunEndsNoRun) {
  Window window;
  FakeView& view = window.view;
  WriteWalk(window.folder / "walk.gif");
  view.texts[0] = (window.folder / "walk.gif").u16string();
  bool shown = false;
  view.on_messages = [&] {
    if (shown) return;
    shown = true;
    // The picker's dialog fails (no answer queued): its error goes to the
    // failure display inside the run.
    EXPECT_ANY_THROW(window.form.Button3Click());
    window.form.FailureShown();
    EXPECT_EQ(view.colors[0], SlotFieldColor(engine::SlotColor::Yellow));
    EXPECT_FALSE(view.preview.Empty());
    EXPECT_NE(view.preview.PixelS(1, 1), platform::kBackgroundGray);
  };
  window.form.Button1Click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(view.progress_position, 65);
  // A later showing finds no failed run either.
  view.colors[4] = SlotFieldColor(engine::SlotColor::Lime);
  window.form.FailureShown();
  EXPECT_EQ(view.colors[4], SlotFieldColor(engine::SlotColor::Lime));
}

TEST(MainForm, EnterAndSpacePressOnlyAFocusedButton) {
  for (const Key key : {Key::Enter, Key::Space}) {
    EXPECT_EQ(ButtonPressedBy(key, nullptr), nullptr) << "no focus: there is no default button";
    for (const ControlDescription& control : Controls()) {
      const bool button = control.kind == ControlKind::Button;
      EXPECT_EQ(ButtonPressedBy(key, &control), button ? &control : nullptr) << control.name;
    }
  }
}

TEST(MainForm, FocusGoesBackToThePickerOnceItsDialogHasClosed) {
  struct Case {
    const char* what;
    int answer;  // 0 cancel, 1 a path, 2 the dialog fails
    bool during_run;
  };
  const Case cases[] = {
      {"a path chosen", 1, false},
      {"cancelled", 0, false},
      {"the dialog failed", 2, false},
      {"a path chosen during a run", 1, true},
  };
  const ControlDescription* picker = &PickerButton(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    FakeView& view = window.view;
    // The toolkit gives the focus elsewhere while the dialog is open.
    view.on_dialog = [&] { view.focus = FindControl("Edit1"); };
    if (c.answer == 1) view.Choose((window.folder / "walk.gif").u16string());
    if (c.answer == 0) view.Cancel();
    auto pick = [&] {
      view.focus = picker;
      if (c.answer == 2) {
        EXPECT_ANY_THROW(window.form.Button14Click());
      } else {
        window.form.Button14Click();
      }
      EXPECT_EQ(view.focus, picker);
    };
    if (c.during_run) {
      WriteWalk(window.folder / "walk.gif");
      view.texts[0] = (window.folder / "walk.gif").u16string();
      bool picked = false;
      view.on_messages = [&] {
        if (!picked) pick();
        picked = true;
      };
      window.form.Button1Click();
      EXPECT_TRUE(picked);
    } else {
      pick();
    }
  }
}

}  // namespace
}  // namespace ui::form
