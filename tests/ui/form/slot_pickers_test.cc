// The pickers and Reset, with fakes for the dialog and the fields: titles,
// the remembered path, cancel, and what Reset writes.
#include "ui/form/slot_pickers.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/slot_table.h"

namespace ui::form {
namespace {

// Thirteen fields as plain texts, and every write in order.
class FakeFields : public SlotFieldTexts {
 public:
  FakeFields() {
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = engine::SlotDefaultTexts[i];
  }
  void SetSlotFieldText(int slot, std::u16string_view text) override {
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
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override {
    shown.push_back({std::u16string(title), std::u16string(proposed)});
    if (answers.empty()) throw std::logic_error("the dialog was shown once too often");
    std::optional<std::u16string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

std::u16string DefaultText(int slot) { return std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]); }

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
  EXPECT_EQ(fields.writes.size(), 1u);
  EXPECT_EQ(fields.texts[3], u"C:\\anim\\walk.gif");
  EXPECT_EQ(fields.texts[4], DefaultText(5));
  EXPECT_EQ(dialog.FileName(), u"C:\\anim\\walk.gif");
}

TEST(PickSlot, EmptyChoiceIsTakenAsCancel) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"C:\\anim\\walk.gif");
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
  struct EmptyConfirm : PictureDialog {
    void SetTitle(std::u16string_view) override {}
    bool Execute() override { return true; }
    std::u16string FileName() const override { return {}; }
  } dialog;
  FakeFields fields;
  PickSlot(7, dialog, fields);
  EXPECT_TRUE(fields.writes.empty());
}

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
  EXPECT_THROW(PickSlot(6, dialog, fields), std::logic_error);
  EXPECT_TRUE(fields.writes.empty());
  EXPECT_EQ(dialog.FileName(), u"");
}

TEST(ResetSlots, WritesTheThirteenDefaultTextsInOrderAndNothingElse) {
  FakeFields fields;
  FakeDialog dialog;
  dialog.Choose(u"/a/walk.gif");
  PickSlot(1, dialog, fields);
  fields.texts[12] = u"/a/die2.gif";
  fields.writes.clear();

  ResetSlots(fields);
  std::vector<std::pair<int, std::u16string>> expected;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) expected.emplace_back(slot, DefaultText(slot));
  EXPECT_EQ(fields.writes, expected);
  // The dialog keeps its path: Reset does not touch it.
  EXPECT_EQ(dialog.FileName(), u"/a/walk.gif");

  // Again, over the default texts: the same writes, no change of text.
  fields.writes.clear();
  ResetSlots(fields);
  EXPECT_EQ(fields.writes, expected);
}

}  // namespace
}  // namespace ui::form
