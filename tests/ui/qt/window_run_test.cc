// Conversion runs clicked through the main window.
#include <QPushButton>
#include <QtTest>

#include "engine/conversion_run.h"
#include "engine/slot_table.h"
#include "support/plain_window.h"
#include "support/temp_dir.h"
#include "ui/qt/application.h"
#include "ui/qt/failure_display.h"
#include "ui_test_support.h"

// Drives whole conversions through the main window's controls and checks the files, the status
// display, closing and the keyboard. The expected files come from the same slots run through
// engine::Button1Click on a window-less host, in a folder of its own. A click on Convert returns
// only once the run is over, so results are read straight after it. What happens in between is
// observed through TestForm's after_process_messages hook, which fires inside the run, and its
// call counter also tells whether a run started at all.
class WindowRunTest : public QObject {
  Q_OBJECT

 private slots:
  void WritesWhatTheHeadlessRunWrites_data();
  void WritesWhatTheHeadlessRunWrites();
  void StatusShowsDuringTheRunAndIsRestoredAfter();
  void CloseDuringARunFinishesTheRunThenEndsWithZero();
  void TheKeyboardWorksAfterARun_data();
  void TheKeyboardWorksAfterARun();
  void EnterPressesOnlyAFocusedButton();
};

namespace {

using ui_testing::TestForm;

// Thirteen GIFs of different sizes and lengths, one per slot.
std::map<int, std::filesystem::path> WriteThirteenGifs(const std::filesystem::path& folder) {
  std::map<int, std::filesystem::path> gifs;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    const std::filesystem::path path = folder / ("slot" + std::to_string(slot) + ".gif");
    // The slot number sets size, length and seed, so output written for the wrong slot would
    // differ. Slot 5, for example, gets 15 x 18 pixels and 1 + 5 % 3 = 3 frames a block, 24 frames
    // in all.
    ui_testing::WriteCreatureGif(path, 10 + slot, 8 + 2 * slot, 1 + slot % 3, slot);
    gifs[slot] = path;
  }
  return gifs;
}

// Runs the engine without a window and returns the files it wrote, keyed by name. The folder has
// to exist already; slots missing from gifs are never set, so they keep the host's initial text.
std::map<std::string, std::vector<std::uint8_t>> HeadlessResult(const std::filesystem::path& folder,
                                                                 const std::map<int, std::filesystem::path>& gifs,
                                                                 bool clamp) {
  testing_support::PlainWindow host(folder / "tessevar");
  for (const auto& [slot, path] : gifs) host.SetPath(slot, path);
  host.clamp = clamp;
  engine::Button1Click(host);
  return ui_testing::FolderContents(folder / "Export");
}

// The status colour of a slot field is carried by its palette's Base role, so reading that role
// stands in for looking at the screen.
QColor Base(const QLineEdit* field) { return field->palette().color(QPalette::Base); }

}  // namespace

void WindowRunTest::WritesWhatTheHeadlessRunWrites_data() {
  QTest::addColumn<QList<int>>("changed");
  QTest::addColumn<bool>("clamp");
  QTest::newRow("all thirteen slots, clamp on") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << true;
  QTest::newRow("all thirteen slots, clamp off") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << false;
  QTest::newRow("slot 3 only: slot 10 with the same default text is skipped") << QList<int>{3} << true;
  QTest::newRow("no slot changed: an empty liste.txt") << QList<int>{} << true;
}

// Runs the same slots twice, headless and by a click, and compares the two Export folders byte for
// byte. Separate parent folders keep one run's files from being counted as the other's.
void WindowRunTest::WritesWhatTheHeadlessRunWrites() {
  QFETCH(QList<int>, changed);
  QFETCH(bool, clamp);
  testing_support::TempDir folder;
  const auto all_gifs = WriteThirteenGifs(folder.path());
  std::map<int, std::filesystem::path> gifs;
  for (int slot : changed) gifs[slot] = all_gifs.at(slot);

  std::filesystem::create_directory(folder / "headless");
  const auto expected = HeadlessResult(folder / "headless", gifs, clamp);

  std::filesystem::create_directory(folder / "window");
  TestForm form(folder / "window" / "tessevar");
  for (const auto& [slot, path] : gifs) form.SetSlotPath(slot, path);
  form.CheckBox->setChecked(clamp);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.Button1, Qt::LeftButton);

  const auto written = ui_testing::FolderContents(folder / "window" / "Export");
  QVERIFY(written.count("liste.txt") == 1);
  // Equal counts together with every expected name being present mean that the window wrote no
  // extra file.
  QCOMPARE(written.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    QVERIFY2(written.count(name) == 1, name.c_str());
    QVERIFY2(written.at(name) == bytes, name.c_str());
  }
  if (changed.isEmpty()) QVERIFY(written.at("liste.txt").empty());
}

// Takes a snapshot at each pause of the run and checks them all afterwards, so a failing
// comparison does not return from inside the hook.
void WindowRunTest::StatusShowsDuringTheRunAndIsRestoredAfter() {
  testing_support::TempDir folder;
  const auto gifs = WriteThirteenGifs(folder.path());
  TestForm form(folder / "tessevar");
  // Slots 2, 5 and 13 changed; the others are skipped but still visited.
  for (int slot : {2, 5, 13}) form.SetSlotPath(slot, gifs.at(slot));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  struct Moment {
    int yellow_slot = 0;
    bool colours_as_expected = true;
    bool convert_enabled = true;
    bool pane_shows_frame = false;
    int progress = 0;
  };
  std::vector<Moment> moments;
  form.after_process_messages = [&] {
    Moment moment;
    // Zero stays when no field is yellow, and then every field is expected in the normal colour.
    // If two were yellow, the higher would be kept and the lower would fail the check below, which
    // wants it lime.
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      if (Base(form.SlotField(slot)) == ui_testing::kYellow) moment.yellow_slot = slot;
    // With slot 5 yellow, fields 1 to 4 must be lime, whether converted or skipped, and 6 to 13
    // still normal.
    for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
      const QColor want = slot < moment.yellow_slot    ? ui_testing::kLime
                          : slot == moment.yellow_slot ? ui_testing::kYellow
                                                       : ui::clWindow();
      if (Base(form.SlotField(slot)) != want) moment.colours_as_expected = false;
    }
    moment.convert_enabled = form.Button1->isEnabled();
    // The uncropped source frame, centred: its middle pixel is on the pane.
    const QImage pane = form.img->grab().toImage();
    const platform::TBitmap32& raster = form.img->Bitmap();
    const QRect place = ui::TImage32::RasterPlace(pane.size(), raster.Width(), raster.Height());
    const QPoint middle(raster.Width() / 2, raster.Height() / 2);
    // The mask drops the alpha byte, so only the colour is compared.
    moment.pane_shows_frame = (pane.pixel(place.topLeft() + middle) & 0xFFFFFF) ==
                              (raster.PixelS(middle.x(), middle.y()) & 0xFFFFFF);
    moment.progress = form.ProgressBar->value();
    moments.push_back(moment);
  };
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  // The hook refers to local variables and must not record anything beyond the run.
  form.after_process_messages = nullptr;

  // Frames per slot: 8 blocks of 1 + slot % 3 frames, five blocks kept.
  const std::map<int, int> frames = {{2, 5 * 3}, {5, 5 * 3}, {13, 5 * 2}};
  // One pause per kept frame gives 40 snapshots. The map is walked in slot order, so indices 0 to
  // 14 belong to slot 2, 15 to 29 to slot 5 and 30 to 39 to slot 13.
  QCOMPARE(moments.size(), std::size_t{15 + 15 + 10});
  std::size_t index = 0;
  for (const auto& [slot, count] : frames) {
    for (int frame = 0; frame < count; ++frame, ++index) {
      const Moment& moment = moments[index];
      QCOMPARE(moment.yellow_slot, slot);
      QVERIFY(moment.colours_as_expected);
      QVERIFY(!moment.convert_enabled);
      QVERIFY(moment.pane_shows_frame);
    }
  }
  // After each output group the position is set to that group's number:
  // during slot 13's last group, 64, it shows 63.
  QCOMPARE(moments.back().progress, 63);

  for (int slot = 1; slot <= engine::kSlotCount; ++slot) QCOMPARE(Base(form.SlotField(slot)), ui::clWindow());
  // Thirteen slots of five groups make 65. Groups count from 0 to 64, so the final position is one
  // past the last group.
  QCOMPARE(form.ProgressBar->value(), 65);
  QVERIFY(form.Button1->isEnabled());
  QVERIFY(!form.Form().Running());
  const QImage pane = form.img->grab().toImage();
  for (int y = 0; y < pane.height(); ++y)
    for (int x = 0; x < pane.width(); ++x) QCOMPARE(pane.pixel(x, y) & 0xFFFFFF, 0xAAAAAAu);
}

// Asks the window to close in the middle of a run: the request is refused at that moment, the run
// completes, and only then does the event loop end.
void WindowRunTest::CloseDuringARunFinishesTheRunThenEndsWithZero() {
  testing_support::TempDir folder;
  const auto gifs = WriteThirteenGifs(folder.path());
  std::filesystem::create_directory(folder / "headless");
  const auto expected = HeadlessResult(folder / "headless", gifs, true);

  std::filesystem::create_directory(folder / "window");
  TestForm form(folder / "window" / "tessevar");
  for (const auto& [slot, path] : gifs) form.SetSlotPath(slot, path);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  bool close_accepted = true;
  bool visible_to_the_end = true;
  int calls_at_close = 0;
  form.after_process_messages = [&] {
    // Equality makes the close happen once, at the third pause, when the run is under way with
    // most of its work ahead.
    if (form.process_messages_calls == 3) {
      calls_at_close = form.process_messages_calls;
      close_accepted = form.close();
    }
    if (!form.isVisible()) visible_to_the_end = false;
  };
  // The click is queued so that it happens inside exec(), because the deferred close has to end a
  // loop that is already running.
  QTimer::singleShot(0, &form, [&form] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
  const int code = QCoreApplication::exec();
  form.after_process_messages = nullptr;

  QCOMPARE(code, 0);
  QCOMPARE(calls_at_close, 3);
  QVERIFY(!close_accepted);
  QVERIFY(visible_to_the_end);
  // The run went on after the close to its end: every slot, liste.txt and
  // the controls restored.
  QVERIFY(form.process_messages_calls > 3);
  const auto written = ui_testing::FolderContents(folder / "window" / "Export");
  QCOMPARE(written.size(), expected.size());
  // Here the number of files and the list are compared; the bytes of the frame files are covered
  // by the headless comparison above.
  QVERIFY(written.at("liste.txt") == expected.at("liste.txt"));
  QVERIFY(form.Button1->isEnabled());
  QCOMPARE(form.ProgressBar->value(), 65);
}

void WindowRunTest::TheKeyboardWorksAfterARun_data() {
  QTest::addColumn<bool>("fails");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("normal run, Space") << false << int(Qt::Key_Space) << int(Qt::NoModifier);
  QTest::newRow("normal run, Return") << false << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("failed run, the keypad's Enter") << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Disabling a focused button takes its focus away, so a run could leave the window deaf to keys.
// Both the normal and the failed ending are tried.
void WindowRunTest::TheKeyboardWorksAfterARun() {
  QFETCH(bool, fails);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "walk.gif", 12, 10, 1, 1);
  TestForm form(folder / "tessevar");
  form.SetSlotPath(1, folder / "walk.gif");
  // Slot 1 stays valid, so the failing run still pauses for its frames before slot 2 stops it, and
  // the call count below holds in both cases.
  if (fails) form.SetSlotPath(2, folder / "missing.gif");
  // An empty presenter keeps the failure from opening a box that would wait for an answer; the
  // earlier one is put back after the key press.
  const ui::FailurePresenter previous = ui::SetFailurePresenter([](const ui::FailureBox&) {});
  form.show();
  // Key focus needs an active window, not merely an exposed one.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), form.Button1);
  // Started from the keyboard; the run takes the focus from Convert.
  QTest::keyClick(form.Button1, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
  ui::SetFailurePresenter(previous);
  QVERIFY(form.process_messages_calls > 0);
  QVERIFY(form.Button1->isEnabled());
  // Some control has the focus, and Tab moves it on.
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus != nullptr && focus->parentWidget() == &form);
  QTest::keyClick(focus, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != focus);
}

void WindowRunTest::EnterPressesOnlyAFocusedButton() {
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "walk.gif", 12, 10, 1, 1);
  TestForm form(folder / "tessevar");
  form.SetSlotPath(1, folder / "walk.gif");
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // On a field or the check box Enter does nothing: no default button runs.
  for (QWidget* widget : {static_cast<QWidget*>(form.Edit1), static_cast<QWidget*>(form.CheckBox)}) {
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
  }
  // No pause means no run began; the missing Export folder below confirms it from the disk side.
  QCOMPARE(form.process_messages_calls, 0);
  QVERIFY(form.CheckBox->isChecked());
  QVERIFY(!std::filesystem::exists(folder / "Export"));
  // On Reset it presses Reset.
  form.Button15->setFocus();
  QTest::keyClick(form.Button15, Qt::Key_Return);
  // The field held the path of walk.gif, so the default text shows that Reset acted. The table
  // counts from 0, which puts slot 1 at index 0.
  QCOMPARE(form.Edit1->text(), QString::fromStdU16String(std::u16string(engine::SlotDefaultTexts[0])));
  QCOMPARE(form.process_messages_calls, 0);
}

// The main() this expands to turns off quitting with the last window, so exec() in the close test
// returns only on an explicit request to end.
TESSEVAR_UI_TEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
