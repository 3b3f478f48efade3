// The slot pickers and Reset in the Qt window: each button reaches its
// slot's picker, Qt's dialog proposes and returns paths, and both work in
// the middle of a run. The pickers' rules are tested with the form.
#include <QtTest>
#include <string>

#include "engine/slot_table.h"
#include "ui/form/slot_pickers.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

// Drives the picker buttons and Reset by real mouse clicks, with a driver answering the file
// dialog and temporary folders holding the input and the Export output. Answers are queued before
// the click, because the dialog opens and closes inside it. For the tests during a run, a hook in
// the test form clicks a button between two frames, and the group numbers in liste.txt then show
// which slots were converted. Those numbers follow from the slot: slot n writes the five groups
// from (n - 1) * 5.
class SlotPickersTest : public QObject {
  Q_OBJECT

 private slots:
  void PickerPutsTheChosenPathIntoItsField_data();
  void PickerPutsTheChosenPathIntoItsField();
  void CancelChangesNothing();
  void NextPickerProposesTheLastPath();
  void NamesOfMissingFilesAreTaken_data();
  void NamesOfMissingFilesAreTaken();
  void ResetBringsBackTheDefaultsAndTheRunSkips();
  void ResetWhileSlot2ConvertsLeavesSlot2Alone();
  void PickerDuringARunCountsForALaterSlot();
};

namespace {

using ui_testing::TestForm;

QString Native(const std::filesystem::path& path) {
  // Goes through UTF-16 so that letters outside ASCII survive whatever the narrow encoding is, and
  // uses the platform's separators because the fields show paths that way.
  return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

// Group numbers of the frame records in liste.txt, in order.
std::vector<int> ListedGroups(const std::filesystem::path& list) {
  // A record is three lines, and its first starts with the group number and a colon; the other two
  // are passed over. Every line must end in CR LF, the last one too, since the search steps from
  // one line end to the next. An empty list gives no groups.
  const auto bytes = testing_support::ReadBytes(list);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<int> groups;
  std::size_t start = 0;
  for (int line = 0; start < text.size(); ++line) {
    const std::size_t end = text.find("\r\n", start);
    if (line % 3 == 0) groups.push_back(std::stoi(text.substr(start, text.find(':', start) - start)));
    start = end + 2;
  }
  return groups;
}

// The list expected from complete slots: Groups(5, 9, 2) is 5, 5, 6, 6, 7, 7, 8, 8, 9, 9.
std::vector<int> Groups(int first, int last, int frames_per_group) {
  std::vector<int> groups;
  for (int group = first; group <= last; ++group)
    for (int frame = 0; frame < frames_per_group; ++frame) groups.push_back(group);
  return groups;
}

}  // namespace

void SlotPickersTest::PickerPutsTheChosenPathIntoItsField_data() {
  QTest::addColumn<int>("slot");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("title");
  for (int slot = 1; slot <= 13; ++slot) {
    // Button1 is Convert, so the pickers are shifted by one: slot 1 has Button2 and slot 13 has
    // Button14. The title table counts from 0 instead.
    const QString button = QStringLiteral("Button%1").arg(slot + 1);
    const std::u16string_view title = ui::form::kPickerTitles[static_cast<std::size_t>(slot - 1)];
    QTest::newRow(qPrintable(button)) << slot << button
                                      << QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
  }
}

void SlotPickersTest::PickerPutsTheChosenPathIntoItsField() {
  QFETCH(int, slot);
  QFETCH(QString, button);
  QFETCH(QString, title);
  testing_support::TempDir folder;
  const std::filesystem::path gif = folder / "chosen.gif";
  testing_support::WriteBytes(gif, {'G', 'I', 'F'});
  TestForm form(folder / "tessevar");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  // Queued first: by the time mouseClick returns, the dialog has already been answered.
  driver.Choose(Native(gif));

  QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
  QCOMPARE(driver.seen.size(), std::size_t{1});
  QCOMPARE(driver.seen[0].title, title);
  // The form's own dialog object must agree with what Qt displayed, as the next picker starts from
  // its state.
  QCOMPARE(QString::fromStdU16String(form.Form().OpenPictureDialog().Title()), title);
  QCOMPARE(form.SlotField(slot)->text(), Native(gif));
  QCOMPARE(QString::fromStdU16String(form.Form().OpenPictureDialog().FileName()), Native(gif));
  // The button that opened the dialog has the focus again.
  QCOMPARE(form.focusWidget(), form.findChild<QPushButton*>(button));
  // Only that field, and only its text.
  for (int other = 1; other <= engine::kSlotCount; ++other) {
    // Picking a file does not mark the field; colours belong to a run.
    QCOMPARE(form.SlotField(other)->palette().color(QPalette::Base), ui::clWindow());
    if (other != slot)
      QCOMPARE(form.FieldText(other), std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(other - 1)]));
  }
}

void SlotPickersTest::CancelChangesNothing() {
  testing_support::TempDir folder;
  TestForm form(folder / "tessevar");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  // The answers are used up in this order, one for each of the three clicks below. The file is
  // never created, as only its name matters here.
  driver.Choose(Native(folder / "first.gif"));
  driver.Cancel();
  driver.Cancel();

  QTest::mouseClick(form.Button5, Qt::LeftButton);
  QCOMPARE(form.Edit4->text(), Native(folder / "first.gif"));
  // Cancelled over a path, and over a default text.
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  QTest::mouseClick(form.Button6, Qt::LeftButton);
  QCOMPARE(driver.seen.size(), std::size_t{3});
  QCOMPARE(form.Edit4->text(), Native(folder / "first.gif"));
  QCOMPARE(form.FieldText(5), std::u16string(engine::SlotDefaultTexts[4]));
  // A cancelled dialog keeps the last accepted path, so the next picker can still propose it.
  QCOMPARE(QString::fromStdU16String(form.Form().OpenPictureDialog().FileName()), Native(folder / "first.gif"));
}

void SlotPickersTest::NextPickerProposesTheLastPath() {
  testing_support::TempDir folder;
  testing_support::WriteBytes(folder / "walk.gif", {'G'});
  TestForm form(folder / "tessevar");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  driver.Choose(Native(folder / "walk.gif"));
  driver.Cancel();

  QTest::mouseClick(form.Button2, Qt::LeftButton);
  // Another slot than the first click's, which shows that the remembered path is shared by all
  // pickers and not kept for each slot.
  QTest::mouseClick(form.Button8, Qt::LeftButton);  // slot 7
  QCOMPARE(driver.seen.size(), std::size_t{2});
  // Qt may hand over paths with forward slashes, so both sides are brought to native separators
  // before comparing.
  QCOMPARE(QDir::toNativeSeparators(driver.seen[1].proposed), Native(folder / "walk.gif"));
  QCOMPARE(driver.seen[1].title, QStringLiteral("Vyberte obrázek pro Attack 2/Útok:"));
}

void SlotPickersTest::NamesOfMissingFilesAreTaken_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("missing file") << QStringLiteral("not-there.gif");
  QTest::newRow("missing folder too") << QStringLiteral("no-folder/not-there.gif");
  QTest::newRow("not a GIF name") << QStringLiteral("notes.txt");
}

void SlotPickersTest::NamesOfMissingFilesAreTaken() {
  QFETCH(QString, name);
  testing_support::TempDir folder;
  TestForm form(folder / "tessevar");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  // The row's name may contain a folder with a forward slash; Native() turns the whole path into
  // the form the field will show.
  const QString path = Native(folder.path() / name.toStdString());
  driver.Choose(path);
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  QCOMPARE(form.Edit2->text(), path);
}

void SlotPickersTest::ResetBringsBackTheDefaultsAndTheRunSkips() {
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "idle.gif", 12, 10, 1, 3);
  TestForm form(folder / "tessevar");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  driver.Choose(Native(folder / "idle.gif"));
  QTest::mouseClick(form.Button4, Qt::LeftButton);
  QCOMPARE(form.Edit3->text(), Native(folder / "idle.gif"));
  // The box starts checked and the bar at 0. Both are moved away from that, so a Reset that
  // touched them would be noticed.
  form.CheckBox->setChecked(false);
  form.SetProgressPosition(20);

  QTest::mouseClick(form.Button15, Qt::LeftButton);
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    QCOMPARE(form.FieldText(slot), std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]));
  // Nothing else: not the check box, the progress bar or the dialog's path.
  QVERIFY(!form.CheckBox->isChecked());
  QCOMPARE(form.ProgressBar->value(), 20);
  QCOMPARE(QString::fromStdU16String(form.Form().OpenPictureDialog().FileName()), Native(folder / "idle.gif"));

  // Every field holds its default text again, so no slot has a file to convert. Slot 3 would
  // otherwise have written group 10, whose first bitmap is 10_0.bmp.
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QVERIFY(testing_support::ReadBytes(folder / "Export" / "liste.txt").empty());
  QVERIFY(!std::filesystem::exists(folder / "Export" / "10_0.bmp"));
}

void SlotPickersTest::ResetWhileSlot2ConvertsLeavesSlot2Alone() {
  testing_support::TempDir folder;
  TestForm form(folder / "tessevar");
  // Slot 1 keeps its default text and is skipped, which makes slot 2 the first to convert. All
  // later slots get a real file, so only Reset can be the reason they are missing from the output.
  for (int slot = 2; slot <= engine::kSlotCount; ++slot) {
    const std::filesystem::path gif = folder / ("slot" + std::to_string(slot) + ".gif");
    ui_testing::WriteCreatureGif(gif, 12, 10, 2, slot);
    form.SetSlotPath(slot, gif);
  }
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.after_process_messages = [&form] {
    // The first call comes after slot 2's first frame, in the middle of its work. Testing for
    // exactly 1 keeps Reset to a single click.
    if (form.process_messages_calls == 1) QTest::mouseClick(form.Button15, Qt::LeftButton);
  };
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  form.after_process_messages = nullptr;

  // Slot 2 went on to its end with the path it had; slots 3 to 13 were
  // skipped.
  QCOMPARE(form.process_messages_calls, 5 * 2);
  QCOMPARE(ListedGroups(folder / "Export" / "liste.txt"), Groups(5, 9, 2));
  QVERIFY(!std::filesystem::exists(folder / "Export" / "10_0.bmp"));
  // Skipped slots move the bar as well, so it still reaches its end.
  QCOMPARE(form.ProgressBar->value(), 65);
}

void SlotPickersTest::PickerDuringARunCountsForALaterSlot() {
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "walk.gif", 12, 10, 1, 1);
  ui_testing::WriteCreatureGif(folder / "die.gif", 14, 12, 1, 9);
  TestForm form(folder / "tessevar");
  form.SetSlotPath(1, folder / "walk.gif");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  ui_testing::FileDialogDriver driver;
  driver.Choose(Native(folder / "die.gif"));
  form.after_process_messages = [&form] {
    // At the second call the run is still in slot 1, which has five frames. The field of slot 9
    // must therefore be read when the run gets there, not when it starts.
    if (form.process_messages_calls == 2) QTest::mouseClick(form.Button10, Qt::LeftButton);  // slot 9
  };
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  form.after_process_messages = nullptr;

  QCOMPARE(driver.seen.size(), std::size_t{1});
  // Slot 1 gives groups 0 to 4 and slot 9 gives 40 to 44, from (9 - 1) * 5. Nothing stands between
  // them because slots 2 to 8 hold default texts.
  std::vector<int> expected = Groups(0, 4, 1);
  const std::vector<int> slot9 = Groups(40, 44, 1);
  expected.insert(expected.end(), slot9.begin(), slot9.end());
  QCOMPARE(ListedGroups(folder / "Export" / "liste.txt"), expected);
  QCOMPARE(form.Edit9->text(), Native(folder / "die.gif"));
}

TESSEVAR_UI_TEST_MAIN(SlotPickersTest)
#include "slot_pickers_test.moc"
