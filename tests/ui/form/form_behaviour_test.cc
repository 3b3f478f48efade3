// The window's rules, with fakes for the dialog and the fields: pickers,
// Reset, a close during a run, the preview's placement and the wording of
// errors.
#include "ui/form/form_behaviour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/fake_window.h"
#include "engine/slot_table.h"
#include "platform/errors.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace ui::form {
namespace {

// Thirteen fields as plain texts, and every write in order.
class FakeFields : public SlotFieldTexts {
 public:
  // The default texts are put in directly and not through SetSlotFieldText, so writes starts empty
  // and holds only what the code under test did.
  FakeFields() {
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = engine::SlotDefaultTexts[i];
  }
  void SetSlotFieldText(int slot, std::u16string_view text) override {
    // Slots count from 1 and the array from 0. Slot 0 would wrap to a huge index, which at()
    // answers with an exception instead of a stray write.
    texts.at(static_cast<std::size_t>(slot - 1)) = text;
    writes.emplace_back(slot, text);
  }
  std::array<std::u16string, engine::kSlotCount> texts;
  std::vector<std::pair<int, std::u16string>> writes;
};

// The open dialog as a user would answer it: each showing takes the next
// queued answer (a path, or nothing for cancel) and records what it was shown.
class FakeDialog : public RememberingPictureDialog {
 public:
  void Choose(std::u16string path) { answers.emplace_back(std::move(path)); }
  void Cancel() { answers.emplace_back(std::nullopt); }

  struct Shown {
    std::u16string title;
    std::u16string proposed;
  };
  std::vector<Shown> shown;
  std::deque<std::optional<std::u16string>> answers;

 protected:
  // Only the showing is faked. Title and FileName come from the base class, so the tests cover its
  // memory of the last path as well. The showing is recorded before an answer is taken, so even
  // one that throws leaves its title and proposed path in shown.
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override {
    shown.push_back({std::u16string(title), std::u16string(proposed)});
    // A dialog opened more often than the test planned fails loudly here.
    // DialogErrorLeavesTheFieldAlone uses the same throw as its dialog error.
    if (answers.empty()) throw std::logic_error("the dialog was shown once too often");
    std::optional<std::u16string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

std::u16string DefaultText(int slot) { return std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]); }

// Slots 3 and 10 share a title, so the title alone does not tell which field is being filled. The
// texts also differ in places from the field captions, so neither list can be derived from the
// other.
TEST(PickerTitles, EachSlotHasItsOwnText) {
  const std::u16string expected[] = {
      u"Vyberte obrázek pro Walk/Chůzi:",         u"Vyberte obrázek pro Run/Běh:",
      u"Vyberte obrázek pro Idle/Stání na místě:", u"Vyberte obrázek pro Eat/Jedení:",
      u"Vyberte obrázek pro Alert:",              u"Vyberte obrázek pro Attack 1/Útok:",
      u"Vyberte obrázek pro Attack 2/Útok:",      u"Vyberte obrázek pro Get Hit/Dostal zásah:",
      u"Vyberte obrázek pro Die 1/Umření:",       u"Vyberte obrázek pro Idle/Stání na místě:",
      u"Vyberte obrázek pro Fidget/Vrtění se:",   u"Vyberte obrázek pro Lie Down/Lehnutí:",
      u"Vyberte obrázek pro Die 2/Umření:",
  };
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    FakeFields fields;
    FakeDialog dialog;
    // Cancel is enough, as the title has to be set before the dialog opens; it must also still be
    // there afterwards.
    dialog.Cancel();
    PickSlot(slot, dialog, fields);
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, expected[slot - 1]) << slot;
    EXPECT_EQ(dialog.Title(), expected[slot - 1]) << slot;
  }
}

TEST(PickSlot, ConfirmedPathGoesIntoThatFieldOnly) {
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    FakeFields fields;
    FakeDialog dialog;
    dialog.Choose(u"/home/artist/chůze.gif");
    PickSlot(slot, dialog, fields);
    const std::vector<std::pair<int, std::u16string>> expected = {{slot, u"/home/artist/chůze.gif"}};
    // Comparing the whole list of writes also catches a second write to the same field or a stray
    // one to another.
    EXPECT_EQ(fields.writes, expected) << slot;
    EXPECT_EQ(dialog.FileName(), u"/home/artist/chůze.gif");
  }
}

TEST(PickSlot, CancelChangesNeitherFieldNorRememberedPath) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"C:\\anim\\walk.gif");
  dialog.Cancel();  // over a path
  dialog.Cancel();  // over a default text
  PickSlot(4, dialog, fields);
  PickSlot(4, dialog, fields);
  PickSlot(5, dialog, fields);
  // Three picks, one confirmed: the first fills slot 4, the second is cancelled over that path,
  // the third over slot 5's default text. A cancel that wrote the old text back would show up as
  // an extra entry.
  EXPECT_EQ(fields.writes.size(), 1u);
  EXPECT_EQ(fields.texts[3], u"C:\\anim\\walk.gif");
  EXPECT_EQ(fields.texts[4], DefaultText(5));
  EXPECT_EQ(dialog.FileName(), u"C:\\anim\\walk.gif");
}

TEST(PickSlot, EmptyChoiceIsTakenAsCancel) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"C:\\anim\\walk.gif");
  // An empty path is a present answer, unlike the nullopt of Cancel, so it takes a different way
  // through the dialog. The earlier path is there to show that the empty one does not replace it
  // in the dialog's memory.
  dialog.Choose(u"");
  PickSlot(1, dialog, fields);
  PickSlot(2, dialog, fields);
  EXPECT_EQ(fields.writes.size(), 1u);
  EXPECT_EQ(fields.texts[1], DefaultText(2));
  EXPECT_EQ(dialog.FileName(), u"C:\\anim\\walk.gif");
}

// A dialog whose Execute confirms but whose FileName is empty: nothing goes
// into the field.
TEST(PickSlot, ConfirmedButEmptyFileNameChangesNothing) {
  // This derives from PictureDialog itself, so the remembering base class cannot filter out the
  // empty name first, and PickSlot has to notice it on its own.
  struct EmptyConfirm : PictureDialog {
    void SetTitle(std::u16string_view) override {}
    bool Execute() override { return true; }
    std::u16string FileName() const override { return {}; }
  } dialog;
  FakeFields fields;
  PickSlot(7, dialog, fields);
  EXPECT_TRUE(fields.writes.empty());
}

// The remembered path belongs to the dialog and not to a slot: slot 7 is offered what slot 1
// chose, and slot 3 what slot 13 chose. The answers are queued in the order of the picks, so
// moving one means moving the other.
TEST(PickSlot, EveryPickerProposesTheLastConfirmedPath) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"/a/walk.gif");
  dialog.Cancel();
  dialog.Choose(u"/b/die.gif");
  dialog.Cancel();
  PickSlot(1, dialog, fields);
  PickSlot(7, dialog, fields);
  PickSlot(13, dialog, fields);
  PickSlot(3, dialog, fields);
  ASSERT_EQ(dialog.shown.size(), 4u);
  EXPECT_EQ(dialog.shown[0].proposed, u"");  // nothing chosen yet
  EXPECT_EQ(dialog.shown[1].proposed, u"/a/walk.gif");
  EXPECT_EQ(dialog.shown[2].proposed, u"/a/walk.gif");  // the cancel kept it
  EXPECT_EQ(dialog.shown[3].proposed, u"/b/die.gif");
  EXPECT_EQ(dialog.shown[3].title, u"Vyberte obrázek pro Idle/Stání na místě:");
}

TEST(PickSlot, PathsAreTakenWithoutAnyTest) {
  // Missing files, missing folders, other extensions, the same file twice:
  // the run finds out when it gets there.
  FakeFields fields;
  FakeDialog dialog;
  const std::u16string paths[] = {u"/nowhere/not-there.gif", u"notes.txt", u"/nowhere/not-there.gif"};
  // All answers are queued before the first pick; each PickSlot below then takes the next one.
  for (const std::u16string& path : paths) dialog.Choose(path);
  PickSlot(2, dialog, fields);
  PickSlot(3, dialog, fields);
  PickSlot(9, dialog, fields);
  EXPECT_EQ(fields.texts[1], paths[0]);
  EXPECT_EQ(fields.texts[2], paths[1]);
  EXPECT_EQ(fields.texts[8], paths[2]);
}

TEST(PickSlot, DialogErrorLeavesTheFieldAlone) {
  FakeFields fields;
  FakeDialog dialog;  // no answer queued: the dialog throws
  // The exception must pass through PickSlot to the caller, with no write made on the way and no
  // path remembered.
  EXPECT_THROW(PickSlot(6, dialog, fields), std::logic_error);
  EXPECT_TRUE(fields.writes.empty());
  EXPECT_EQ(dialog.FileName(), u"");
}

TEST(ResetSlots, WritesTheThirteenDefaultTextsInOrderAndNothingElse) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"/a/walk.gif");
  PickSlot(1, dialog, fields);
  // Setting the text directly gives slot 13 a path without any entry in writes. Together with slot
  // 1, picked above, Reset then meets both changed and untouched fields at the two ends of the
  // range.
  fields.texts[12] = u"/a/die2.gif";
  fields.writes.clear();

  ResetSlots(fields);
  std::vector<std::pair<int, std::u16string>> expected;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) expected.emplace_back(slot, DefaultText(slot));
  // The list comparison fixes number, order and texts together. Fields that already hold their
  // default text are written as well, so Reset must not skip them.
  EXPECT_EQ(fields.writes, expected);
  // The dialog keeps its path: Reset does not touch it.
  EXPECT_EQ(dialog.FileName(), u"/a/walk.gif");

  // Again, over the default texts: the same writes, no change of text.
  fields.writes.clear();
  ResetSlots(fields);
  EXPECT_EQ(fields.writes, expected);
}

TEST(CloseRule, IdleCloseEndsAtOnce) {
  CloseRule rule;
  EXPECT_FALSE(rule.Running());
  // True means the window may close now; false, as in the tests below, means the request was put
  // off.
  EXPECT_TRUE(rule.CloseRequested());
  EXPECT_FALSE(rule.EndPending());  // nothing noted: the window just closes
}

TEST(CloseRule, CloseDuringARunWaitsForItsEnd) {
  CloseRule rule;
  {
    // The scope object marks the run as going for as long as it lives, so the inner braces here
    // stand for the whole length of a run.
    const CloseRule::RunScope run(rule);
    EXPECT_TRUE(rule.Running());
    EXPECT_FALSE(rule.CloseRequested());
    // A request is already noted at this point, yet EndPending stays false until the run is over.
    // A caller asking in the middle of a run must not be told to end the program.
    EXPECT_FALSE(rule.EndPending());
    EXPECT_FALSE(rule.CloseRequested());  // a second request changes nothing
    EXPECT_FALSE(rule.EndPending());
  }
  EXPECT_FALSE(rule.Running());
  EXPECT_TRUE(rule.EndPending());
}

TEST(CloseRule, RunEndingInAnErrorStillEndsTheProgram) {
  CloseRule rule;
  try {
    const CloseRule::RunScope run(rule);
    EXPECT_FALSE(rule.CloseRequested());
    // Unwinding destroys the scope before the handler is entered, so the run counts as over by the
    // time the checks below are made.
    throw platform::EWriteError();
  } catch (const platform::EWriteError&) {
  }
  EXPECT_FALSE(rule.Running());
  EXPECT_TRUE(rule.EndPending());
}

TEST(CloseRule, NestedRunScopesEndWithTheOuterOne) {
  CloseRule rule;
  const auto outer = std::make_unique<CloseRule::RunScope>(rule);
  {
    const CloseRule::RunScope inner(rule);
    EXPECT_FALSE(rule.CloseRequested());
  }
  // The end of the inner scope is not the end of the run. The close noted inside it stays held
  // back while the outer scope lives, which a simple running flag cleared by each scope would get
  // wrong.
  EXPECT_TRUE(rule.Running());
  EXPECT_FALSE(rule.EndPending());
}

TEST(ConvertClick, RunsIntoExportBesideTheProgramMarkedAsRunning) {
  // Declared first and so destroyed last: the folder is removed only after the window and
  // everything else that uses its paths is gone.
  testing_support::TempDir folder;
  CloseRule rule;
  // No file named tessevar is made. The path only tells the run where the program would lie, and
  // Export is expected in that same folder.
  engine::FakeWindow window(folder / "tessevar");
  std::vector<bool> running;
  std::vector<bool> may_close;
  // The hook looks at the rule in the middle of the run, whenever the window is given time for its
  // messages, and asks for a close each time, like a user clicking the close button again and
  // again. It keeps the answers for checking after the run.
  window.on_messages = [&](engine::FakeWindow&) {
    running.push_back(rule.Running());
    may_close.push_back(rule.CloseRequested());
  };
  // Slot 1 only: eight blocks of one frame, five of them kept.
  testing_support::Picture frame(4, 4);
  frame.Fill(1, 1, 3, 3, 0x102030);
  testing_support::WriteAnimation(folder / "walk.gif", std::vector<testing_support::Picture>(8, frame));
  window.SetPath(1, folder / "walk.gif");
  ConvertClick(window, rule);
  // The vector's length counts the calls and its values the state, so one comparison shows that
  // there were five calls and that each fell inside the run.
  EXPECT_EQ(running, std::vector<bool>(5, true));
  EXPECT_EQ(may_close, std::vector<bool>(5, false));
  EXPECT_FALSE(rule.Running());
  // This comes from the close requests made by the hook; the run finished its work, including the
  // list file, before they took effect.
  EXPECT_TRUE(rule.EndPending());
  EXPECT_TRUE(std::filesystem::exists(folder / "Export" / "liste.txt"));
}

TEST(ConvertClick, ErrorPassesOutAndTheRunIsOver) {
  testing_support::TempDir folder;
  CloseRule rule;
  engine::FakeWindow window(folder / "tessevar");
  window.SetPath(3, folder / "missing.gif");
  // ConvertClick does not swallow the error; showing it is left to the caller. The checks below
  // ask that the run mark is gone and the Convert button usable again, so that the user can
  // correct the path and retry.
  EXPECT_THROW(ConvertClick(window, rule), platform::EFOpenError);
  EXPECT_FALSE(rule.Running());
  // No close was asked for during this run, so the request is an ordinary one made while idle and
  // is granted at once.
  EXPECT_TRUE(rule.CloseRequested());
  EXPECT_TRUE(window.convert_enabled);
}

// The offset is the difference halved by integer division. For 100 x 80 that is 165 / 2 = 82 and
// 226 / 2 = 113. For 300 wide it is -35 / 2 = -17, where a right shift or rounding down would give
// -18. One pixel too wide gives -1 / 2 = 0.
TEST(RasterPlace, CentredTruncatingTowardZero) {
  struct Case {
    const char* what;
    int width, height;
    Rect expected;
  };
  // In the 265 x 306 preview pane.
  const Case cases[] = {
      {"100 x 80: 82 columns left, 83 right, 113 rows above and below", 100, 80, {82, 113, 100, 80}},
      {"300 wide: 17 columns cut on the left, 18 on the right", 300, 51, {-17, 127, 300, 51}},
      {"exactly the pane", 265, 306, {0, 0, 265, 306}},
      {"larger both ways", 400, 501, {-67, -97, 400, 501}},
      {"wider but lower: bands above and below only", 300, 100, {-17, 103, 300, 100}},
      {"one pixel", 1, 1, {132, 152, 1, 1}},
      {"one more than the pane: the extra column and row cut right and bottom", 266, 307, {0, 0, 266, 307}},
      {"two more", 267, 308, {-1, -1, 267, 308}},
      {"width 0", 0, 50, {132, 128, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect place = RasterPlace(265, 306, c.width, c.height);
    EXPECT_EQ(place, c.expected);
    // An odd pixel goes to the right and bottom, as margin or as cut.
    const int left = std::abs(place.left), right = std::abs(265 - place.Right());
    const int top = std::abs(place.top), bottom = std::abs(306 - place.Bottom());
    EXPECT_TRUE(right == left || right == left + 1) << left << " " << right;
    EXPECT_TRUE(bottom == top || bottom == top + 1) << top << " " << bottom;
  }
}

// An error nested in another, as std::throw_with_nested leaves it.
std::exception_ptr Nested(const std::string& outer, const std::string& inner) {
  try {
    try {
      throw std::runtime_error(inner);
    } catch (...) {
      // Throwing inside the handler is what ties the two together: the inner error becomes the
      // nested one, and the handler outside catches an object that carries both.
      std::throw_with_nested(platform::Exception(outer));
    }
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

// The last character decides by its code alone, so "Failed:" becomes "Failed:." while "Stop!"
// stays as it is. An empty message has no last character and must stay empty.
TEST(FailureText, FullStopAfterCodesAboveTheFullStop) {
  struct Case {
    const char* what;
    std::string message;
    std::string text;
  };
  const Case cases[] = {
      {"letter", "Invalid GIF signature", "Invalid GIF signature."},
      {"digit", "Error 5", "Error 5."},
      {"colon", "Failed:", "Failed:."},
      {"question mark", "What?", "What?."},
      {"slash, just above the full stop", "a/", "a/."},
      {"non-ASCII letter", "Umření", "Umření."},
      {"closing quote, below the full stop", "Cannot open file \"x\"", "Cannot open file \"x\""},
      {"full stop", "Done.", "Done."},
      {"exclamation mark", "Stop!", "Stop!"},
      {"closing parenthesis", "(x)", "(x)"},
      {"trailing space", "Ends in a space ", "Ends in a space "},
      {"space then full stop", "abc .", "abc ."},
      {"hyphen, just below", "a-", "a-"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureText(std::make_exception_ptr(platform::Exception(c.message))), c.text);
    EXPECT_EQ(FailureText(std::make_exception_ptr(std::runtime_error(c.message))), c.text);
  }
}

TEST(FailureText, PlatformErrorsKeepTheirMessages) {
  EXPECT_EQ(FailureText(std::make_exception_ptr(platform::EWriteError())), "Stream write error.");
  EXPECT_EQ(FailureText(std::make_exception_ptr(platform::GIFException("Invalid GIF signature"))),
            "Invalid GIF signature.");
}

TEST(FailureText, InnermostNonEmptyMessageOfNestedErrors) {
  EXPECT_EQ(FailureText(Nested("outer", "inner")), "inner.");
  // Being innermost is not enough: an empty message is passed over in favour of the one around it.
  EXPECT_EQ(FailureText(Nested("outer", "")), "outer.");
  // Three deep: the innermost, also past an empty one in the middle.
  std::exception_ptr three;
  try {
    try {
      // Rethrowing brings the stored pair back as the current exception, so that a third error can
      // be wrapped around it.
      std::rethrow_exception(Nested("", "deepest"));
    } catch (...) {
      std::throw_with_nested(std::runtime_error("top"));
    }
  } catch (...) {
    three = std::current_exception();
  }
  EXPECT_EQ(FailureText(three), "deepest.");
}

TEST(FailureText, SomethingThatIsNoStdException) {
  // make_exception_ptr accepts a value of any copyable type, here one with no message at all.
  EXPECT_EQ(FailureText(std::make_exception_ptr(42)), "Unknown error.");
}

TEST(StartupErrorText, NamesKindWhereAndMessage) {
  const std::string text = StartupErrorText(std::make_exception_ptr(platform::EWriteError()), "tessevar.exe");
  EXPECT_NE(text.find("EWriteError"), std::string::npos) << text;
  EXPECT_NE(text.find("tessevar.exe"), std::string::npos) << text;
  EXPECT_NE(text.find("Stream write error."), std::string::npos) << text;
  const std::string nested = StartupErrorText(Nested("outer", "inner"), "tessevar");
  EXPECT_NE(nested.find("inner."), std::string::npos) << nested;
  // The start-up text, too, must cope with a thrown value whose class and message cannot be named.
  const std::string unknown = StartupErrorText(std::make_exception_ptr(42), "tessevar");
  EXPECT_NE(unknown.find("unknown"), std::string::npos) << unknown;
}

}  // namespace
}  // namespace ui::form
