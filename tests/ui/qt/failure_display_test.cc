// The failure display in the Qt window: an error escaping any handler is
// caught by the application, shown in one box with the form's wording, and
// the program goes on. The wording itself is tested with the form.
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "ui/qt/application.h"
#include "ui/qt/failure_display.h"
#include "ui_test_support.h"

class FailureDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void ErrorFromAClickHandlerIsShownWithTheFormsWording_data();
  void ErrorFromAClickHandlerIsShownWithTheFormsWording();
  void BoxHasCaptionTextOneOkAndTheStopIcon();
  void WindowWorksAfterTheBoxCloses();
  void MissingGifIsShownThenOnlyTheFailingSlotStaysMarked();

 private:
  std::vector<ui::FailureBox> shown_;
};

void FailureDisplayTest::init() {
  shown_.clear();
  ui::SetFailurePresenter([this](const ui::FailureBox& box) { shown_.push_back(box); });
}

void FailureDisplayTest::cleanup() { ui::SetFailurePresenter({}); }

void FailureDisplayTest::ErrorFromAClickHandlerIsShownWithTheFormsWording_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("text");
  QTest::newRow("letter: a full stop added") << "Invalid GIF signature" << "Invalid GIF signature.";
  QTest::newRow("non-ASCII letter, through UTF-8") << QStringLiteral("Umřen\u00ED") << QStringLiteral("Umřen\u00ED.");
  QTest::newRow("exclamation mark: unchanged") << "Stop!" << "Stop!";
}

void FailureDisplayTest::ErrorFromAClickHandlerIsShownWithTheFormsWording() {
  QFETCH(QString, message);
  QFETCH(QString, text);
  // Through the whole road: thrown from a click handler, caught by the
  // application, shown.
  QPushButton button(QStringLiteral("throws"));
  bool finished = false;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    throw platform::Exception(message.toStdString());
    finished = true;
  });
  button.show();
  QVERIFY(QTest::qWaitForWindowExposed(&button));
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(shown_[0].caption, QStringLiteral("Tessevar"));
  QCOMPARE(shown_[0].text, text);
  QVERIFY(!finished);
}

void FailureDisplayTest::BoxHasCaptionTextOneOkAndTheStopIcon() {
  ui::SetFailurePresenter({});  // the real box
  ui_testing::MessageBoxCloser closer;
  QPushButton button(QStringLiteral("throws"));
  QObject::connect(&button, &QPushButton::clicked, [] { throw platform::EWriteError(); });
  button.show();
  QVERIFY(QTest::qWaitForWindowExposed(&button));
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(closer.seen.size(), std::size_t{1});
  QCOMPARE(closer.seen[0].title, QStringLiteral("Tessevar"));
  QCOMPARE(closer.seen[0].text, QStringLiteral("Stream write error."));
  QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
  QCOMPARE(closer.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(closer.seen[0].button_count, 1);
}

void FailureDisplayTest::WindowWorksAfterTheBoxCloses() {
  ui::SetFailurePresenter({});
  ui_testing::MessageBoxCloser closer;
  testing_support::TempDir folder;
  ui_testing::TestForm form(folder / "tessevar");
  int throwing_clicks = 0;
  QObject::connect(form.Button15, &QPushButton::clicked, [&] {
    ++throwing_clicks;
    throw platform::GIFException("Premature end of data");
  });
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));

  QTest::mouseClick(form.Button15, Qt::LeftButton);
  QCOMPARE(closer.seen.size(), std::size_t{1});
  QCOMPARE(closer.seen[0].text, QStringLiteral("Premature end of data."));
  // The window is enabled and active again, and its handlers run: the same
  // button fails again, and Convert runs a whole (empty) run.
  QVERIFY(form.isEnabled());
  QTRY_VERIFY(form.isActiveWindow());
  QTest::mouseClick(form.Button15, Qt::LeftButton);
  QCOMPARE(throwing_clicks, 2);
  QCOMPARE(closer.seen.size(), std::size_t{2});
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(closer.seen.size(), std::size_t{2});
  QVERIFY(std::filesystem::exists(folder / "Export" / "liste.txt"));
  QCOMPARE(form.ProgressBar->value(), 65);
}

void FailureDisplayTest::MissingGifIsShownThenOnlyTheFailingSlotStaysMarked() {
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "walk.gif", 12, 10, 1, 1);
  ui_testing::TestForm form(folder / "tessevar");
  form.SetSlotPath(1, folder / "walk.gif");
  form.SetSlotPath(3, folder / "missing.gif");
  form.SetSlotPath(5, folder / "walk.gif");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  // What the window shows while the box is open, and after it.
  auto colours = [&form] {
    QList<QColor> seen;
    for (int slot = 1; slot <= engine::kSlotCount; ++slot) seen << form.SlotField(slot)->palette().color(QPalette::Base);
    return seen;
  };
  QList<QColor> expected = {ui_testing::kLime, ui_testing::kLime, ui_testing::kYellow};
  while (expected.size() < engine::kSlotCount) expected << ui::clWindow();
  QList<QColor> while_shown;
  bool convert_enabled_while_shown = false;
  ui::SetFailurePresenter([&](const ui::FailureBox& box) {
    shown_.push_back(box);
    while_shown = colours();
    convert_enabled_while_shown = form.Button1->isEnabled();
  });

  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(shown_[0].caption, QStringLiteral("Tessevar"));
  const QString path = QString::fromStdString(platform::DisplayPath(folder / "missing.gif"));
  QCOMPARE(shown_[0].text, QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path));
  // The run ended in slot 3 and wrote nothing: the Export it made stays,
  // empty (no run removes an export folder, which another run may be
  // waiting to lock), and nothing staged is left; Convert can be used again.
  QVERIFY(std::filesystem::is_directory(folder / "Export"));
  QVERIFY(std::filesystem::is_empty(folder / "Export"));
  QVERIFY(!form.Form().Running());
  // Slot 3 failed: while the box is open it is yellow and the slots the run
  // went through lime, those it never reached keep the field colour.
  // Once the box has closed only slot 3 stays marked, the preview is gray
  // and the bar keeps how far the run came; Convert is back.
  QCOMPARE(while_shown, expected);
  QVERIFY(convert_enabled_while_shown);
  QList<QColor> after_box;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) after_box << (slot == 3 ? ui_testing::kYellow : ui::clWindow());
  QCOMPARE(colours(), after_box);
  const platform::TBitmap32& preview = form.img->Bitmap();
  QVERIFY(!preview.Empty());
  for (int y = 0; y < preview.Height(); ++y)
    for (int x = 0; x < preview.Width(); ++x) QCOMPARE(preview.PixelS(x, y), platform::kBackgroundGray);
  QVERIFY(form.Button1->isEnabled());
  QCOMPARE(form.ProgressBar->value(), 4);  // slot 1's last group, 4, was set

  // The next run colours the fields anew as it reaches them, and a run that
  // ends normally gives every field its normal colour.
  ui_testing::WriteCreatureGif(folder / "missing.gif", 12, 10, 1, 3);
  QList<QColor> at_first_frame;
  form.after_process_messages = [&] {
    if (at_first_frame.isEmpty()) at_first_frame = colours();
  };
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  form.after_process_messages = nullptr;
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(at_first_frame.value(0), ui_testing::kYellow);  // slot 1 converting again
  QList<QColor> normal;
  while (normal.size() < engine::kSlotCount) normal << ui::clWindow();
  QCOMPARE(colours(), normal);
  QVERIFY(std::filesystem::exists(folder / "Export" / "liste.txt"));
}

TESSEVAR_UI_TEST_MAIN(FailureDisplayTest)
#include "failure_display_test.moc"
