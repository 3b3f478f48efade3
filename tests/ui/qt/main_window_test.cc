// The Qt window right after start against the form's description: caption,
// size, where it sits, every control's widget, focus, fonts.
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "platform/version.h"
#include "ui/form/form_description.h"
#include "ui/qt/main_window.h"
#include "ui/qt/window_font.h"
#include "ui_test_support.h"

// Checks a freshly built window against the form's description and against what is really painted.
// Each test builds its own window, so nothing carries over between them but the application
// object, whose quit setting the last test switches on and off again. Expected bounds, captions
// and tab stops come from the form's tables, while colours and filled widths are read from grabbed
// pixels. Tests that read focus, the frame's position or the screen show the window and wait
// first; a grab of one control works without that.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void StartsInItsDesignedState();
  void WholeWindowIsCentredOnTheScreen();
  void EveryControlIsItsDescription();
  void TabOrderAndFirstFocus();
  void TabMovesToTheFormsNextTabStop();
  void CaptionsFitTheirControls();
  void TypingIntoASlotFieldChangesNothing();
  void StatusColoursShowOnTheFields_data();
  void StatusColoursShowOnTheFields();
  void FieldsLookAsTheStyleDrawsThemAsARunTurnsThem();
  void ProgressBarFillsInProportion_data();
  void ProgressBarFillsInProportion();
  void ClosingWhileIdleEndsTheLoopWithZero();
};

namespace {

// Every pixel of an image with one colour, alpha aside.
bool Uniform(const QImage& image, QRgb colour) {
  // An image with no pixels passes, so the caller checks the size first. The mask drops the top
  // byte: 0xFFAAAAAA and 0x00AAAAAA count as equal.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

void MainWindowTest::StartsInItsDesignedState() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QCOMPARE(form.windowTitle(), QStringLiteral("Tessevar %1 (x64)").arg(QString::fromUtf8(platform::kVersion)));
  // Asks for a picture stored at this size; one that Qt would have to scale up to it does not
  // count.
  QVERIFY(form.windowIcon().availableSizes().contains(QSize(64, 64)));
  QCOMPARE(form.size(), QSize(624, 364));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

  QVERIFY(form.CheckBox->isChecked());
  QCOMPARE(form.ProgressBar->minimum(), 0);
  // Thirteen slots of five groups each: 13 * 5 = 65 steps.
  QCOMPARE(form.ProgressBar->maximum(), 65);
  QCOMPARE(form.ProgressBar->value(), 0);
  QVERIFY(form.Button1->isEnabled());
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    QVERIFY(form.SlotField(slot)->isReadOnly());
    QCOMPARE(form.SlotField(slot)->palette().color(QPalette::Base), ui::clWindow());
  }

  QCOMPARE(form.img->Color(), QColor(170, 170, 170));
  // With an empty raster the grab below can show only the pane's own background, which is why one
  // gray is expected throughout.
  QVERIFY(form.img->Bitmap().Empty());
  const QImage pane = form.img->grab().toImage();
  QCOMPARE(pane.size(), QSize(265, 306));
  QVERIFY(Uniform(pane, qRgb(170, 170, 170)));
}

void MainWindowTest::WholeWindowIsCentredOnTheScreen() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The window system's frame counts: the whole window is centred, not its
  // client area. The offscreen platform puts a frame of its own round it.
  const QRect frame = form.frameGeometry();
  // Without a frame, centring the client area and centring the whole window would give the same
  // place, and the comparison below would prove nothing.
  QVERIFY2(frame.size() != form.size(), "no frame to centre");
  // The full screen, not the part left free by task bars or docks.
  const QRect screen = form.screen()->geometry();
  // Retried, because the move may reach the window only after it has been exposed. Both halves are
  // integer divisions, so an odd remainder puts the spare pixel on the right or at the bottom.
  QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(screen.left() + (screen.width() - frame.width()) / 2,
                                                      screen.top() + (screen.height() - frame.height()) / 2));
  QCOMPARE(form.size(), QSize(624, 364));
  // Once: a window the user moves stays where it was put.
  form.move(10, 20);
  // Gives a centring still waiting in the event queue its chance to run; it would pull the window
  // away from (10, 20).
  QCoreApplication::processEvents();
  QCOMPARE(form.pos(), QPoint(10, 20));
}

void MainWindowTest::EveryControlIsItsDescription() {
  ui::TForm1 form;
  // Indexed by the numeric value of the control's kind, so these names must stand in the order of
  // that enumeration. A kind added there needs its class name here.
  const QString kind_names[] = {QStringLiteral("QLineEdit"), QStringLiteral("QPushButton"),
                                QStringLiteral("QCheckBox"), QStringLiteral("QProgressBar"),
                                QStringLiteral("ui::TImage32")};
  for (const ui::form::ControlDescription& control : ui::form::Controls()) {
    const QString name = QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size()));
    // Found by object name: each widget must carry the description's name for its control, and
    // renaming one side alone fails here.
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->parentWidget(), &form);
    // Accepts subclasses too, since inherits() looks through the whole chain of base classes. A
    // control may therefore use its own class derived from QLineEdit.
    QVERIFY2(widget->inherits(qPrintable(kind_names[static_cast<int>(control.kind)])), qPrintable(name));
    QCOMPARE(widget->geometry(),
             QRect(control.bounds.left, control.bounds.top, control.bounds.Width(), control.bounds.Height()));
    const QString caption = QString::fromStdU16String(std::u16string(control.caption));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), caption);
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      QCOMPARE(field->text(), caption);
      QVERIFY(field->isReadOnly());
      QCOMPARE(field, form.SlotField(control.slot));
      QCOMPARE(QString::fromStdU16String(form.FieldText(control.slot)), caption);
    }
    if (control.command == ui::form::Command::Pick) QCOMPARE(widget, form.PickerButton(control.slot));
    // Holds in both directions: a tab stop must accept focus in some way, and a control that is no
    // tab stop must refuse even a mouse click's focus.
    QCOMPARE(widget->focusPolicy() == Qt::NoFocus, !control.tab_stop);
    // One font for the window and every control.
    QCOMPARE(widget->font().pixelSize(), ui::WindowFontPixelHeight());
    QCOMPARE(widget->font().family(), form.font().family());
  }
  // Exactly these: no control the description does not have.
  QCOMPARE(form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
           qsizetype{ui::form::kControlCount});
}

void MainWindowTest::TabOrderAndFirstFocus() {
  ui::TForm1 form;
  form.show();
  // Active, not merely exposed: the application reports no focus widget until one of its windows
  // is active.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), form.Button1);

  QStringList expected;
  for (const ui::form::ControlDescription* control : ui::form::TabOrder())
    expected << QString::fromLatin1(control->name.data(), static_cast<qsizetype>(control->name.size()));

  QStringList order;
  QWidget* widget = form.Button1;
  // Walks Qt's focus chain, a ring that also holds widgets Tab never stops at, hence the filter.
  // The size limit lets the list grow one entry past the expected length, enough for the
  // comparison to fail, and then ends the walk.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != form.Button1 && order.size() <= expected.size());
  QCOMPARE(order, expected);
  QCOMPARE(form.ProgressBar->focusPolicy(), Qt::NoFocus);
  QCOMPARE(form.img->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::TabMovesToTheFormsNextTabStop() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), form.Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.Edit1);
  // Qt knows two forms of the backward step, the Backtab key and Tab with Shift. Both are sent,
  // the first back to Button1 and the second from there round the start to Button15, the last
  // stop.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), form.Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), form.Button15);
  // Round past a control that cannot take the focus now.
  form.SetConvertEnabled(false);
  // Button15 is last, so Tab would wrap to Button1; as that is disabled, the focus has to land on
  // the stop after it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.Edit1);
  form.SetConvertEnabled(true);
  // A field entered with Tab shows its whole text selected.
  QVERIFY(form.Edit1->hasSelectedText());
}

void MainWindowTest::CaptionsFitTheirControls() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The face in use renders at the designed height.
  QCOMPARE(QFontInfo(form.font()).pixelSize(), ui::WindowFontPixelHeight());
  const auto buttons = form.findChildren<QAbstractButton*>();
  QCOMPARE(buttons.size(), 16);  // Button1 to Button15 and the check box
  for (const QAbstractButton* button : buttons) {
    // Measured with the button's own font, as the caption is drawn, and held against the room the
    // control leaves for text rather than its full width.
    const int needed = button->fontMetrics().horizontalAdvance(button->text());
    QVERIFY2(needed <= ui::CaptionRoom(button),
             qPrintable(QStringLiteral("%1 needs %2 of %3 px in %4").arg(button->objectName()).arg(needed)
                            .arg(ui::CaptionRoom(button)).arg(QFontInfo(button->font()).family())));
  }
}

void MainWindowTest::TypingIntoASlotFieldChangesNothing() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const QString before = form.Edit4->text();
  form.Edit4->setFocus();
  QTest::keyClicks(form.Edit4, QStringLiteral("typed"));
  QTest::keyClick(form.Edit4, Qt::Key_Backspace);
  QCOMPARE(form.Edit4->text(), before);
  // Still selectable, for copying.
  form.Edit4->selectAll();
  QCOMPARE(form.Edit4->selectedText(), before);
}

void MainWindowTest::StatusColoursShowOnTheFields_data() {
  QTest::addColumn<int>("color");
  QTest::addColumn<QColor>("expected");
  // The enumeration travels through the table as an int and is cast back in the test.
  QTest::newRow("clYellow") << static_cast<int>(engine::SlotColor::Yellow) << QColor(255, 255, 0);
  QTest::newRow("clLime") << static_cast<int>(engine::SlotColor::Lime) << QColor(0, 255, 0);
  QTest::newRow("clWindow") << static_cast<int>(engine::SlotColor::Window) << ui::clWindow();
}

void MainWindowTest::StatusColoursShowOnTheFields() {
  QFETCH(int, color);
  QFETCH(QColor, expected);
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // From another colour, so clWindow is a change too.
  form.Form().SetSlotColor(6, engine::SlotColor::Lime);
  form.Form().SetSlotColor(6, engine::SlotColor::Yellow);
  form.Form().SetSlotColor(6, static_cast<engine::SlotColor>(color));
  QCOMPARE(form.Edit6->palette().color(QPalette::Base), expected);
  // What the style paints: a point inside the field, right of its text.
  const QImage field = form.Edit6->grab().toImage();
  // Ten pixels in from the right edge at half height, where neither the frame nor the text should
  // reach. The palette alone would not prove that the style uses the colour.
  QCOMPARE(QColor(field.pixel(field.width() - 10, field.height() / 2)), expected);
  // The neighbours keep theirs.
  QCOMPARE(form.Edit5->palette().color(QPalette::Base), ui::clWindow());
  QCOMPARE(form.Edit7->palette().color(QPalette::Base), ui::clWindow());
}

void MainWindowTest::FieldsLookAsTheStyleDrawsThemAsARunTurnsThem() {
  // The fields draw their panels once per look and copy them afterwards:
  // after every turn of colour, on screen and in a grab, a field must look
  // exactly as the application's style draws it anew.
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QLineEdit* const field = form.Edit2;
  // The style the field normally draws with. setStyle() does not take ownership, so the pointer
  // stays good while the field is switched away from it.
  QStyle* const kept = field->style();
  // Every colour comes twice. The first pass meets each look new, the second returns to looks
  // already drawn, where a wrong or outdated copy would show.
  const engine::SlotColor turns[] = {engine::SlotColor::Yellow, engine::SlotColor::Lime, engine::SlotColor::Window,
                                     engine::SlotColor::Yellow, engine::SlotColor::Lime, engine::SlotColor::Window};
  for (const engine::SlotColor colour : turns) {
    form.Form().SetSlotColor(2, colour);
    form.Form().SetSlotColor(3, colour);
    // Paints the pending colour change; without this the screen grab would still hold the previous
    // turn.
    form.ProcessMessages();
    // The picker button lies over the field's two rightmost columns.
    const QRect uncovered = field->geometry().adjusted(0, 0, -2, 0);
    // The screen grab contains whatever lies over the field, unlike field->grab(). All three
    // images are brought to one format so that they differ only if their pixels do.
    const QImage shown = form.screen()->grabWindow(form.winId()).toImage().copy(uncovered).convertToFormat(
        QImage::Format_RGB32);
    const QImage copied = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With no style of its own the field falls back to the application's style, which gives the
    // freshly drawn reference.
    field->setStyle(nullptr);
    const QImage drawn = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Must be back before the next turn, or that turn would compare the application's style with
    // itself.
    field->setStyle(kept);
    QCOMPARE(copied, drawn);
    // The field's grab starts at its own corner, so the reference is cut from (0, 0) to the same
    // size as the uncovered part.
    QCOMPARE(shown, drawn.copy(QRect(QPoint(0, 0), uncovered.size())));
  }
}

void MainWindowTest::ProgressBarFillsInProportion_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("filled");  // of the 606 pixels inside the frame
  QTest::newRow("empty") << 0 << 0;
  // The width is rounded down: 606 * 5 / 65 is 46.6, giving 46, and 606 * 25 / 65 is 233.1, giving
  // 233.
  QTest::newRow("one slot of thirteen") << 5 << 46;
  QTest::newRow("five slots") << 25 << 233;
  QTest::newRow("full") << 65 << 606;
}

void MainWindowTest::ProgressBarFillsInProportion() {
  QFETCH(int, position);
  QFETCH(int, filled);
  ui::TForm1 form;
  form.SetProgressPosition(position);
  QCOMPARE(form.ProgressBar->value(), position);
  const QImage bar = form.ProgressBar->grab().toImage();
  const QColor highlight = form.ProgressBar->palette().color(QPalette::Highlight);
  int painted = 0;
  // Counts highlight pixels along the middle row, leaving out the one-pixel frame at either end.
  // It counts them wherever they lie and does not check that they are contiguous.
  for (int x = 1; x < bar.width() - 1; ++x) painted += QColor(bar.pixel(x, bar.height() / 2)) == highlight ? 1 : 0;
  QCOMPARE(painted, filled);
}

void MainWindowTest::ClosingWhileIdleEndsTheLoopWithZero() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  qApp->setQuitOnLastWindowClosed(true);
  // The timer fires only once the loop below is running. Closing the window before exec() would
  // spend the quit request too early, and the loop would then have nothing to end it.
  QTimer::singleShot(0, &form, [&form] { form.close(); });
  const int code = QCoreApplication::exec();
  // Back off before the checks, since a failing check returns from the test at once and would
  // leave the setting on.
  qApp->setQuitOnLastWindowClosed(false);
  QCOMPARE(code, 0);
  QVERIFY(!form.isVisible());
}

TESSEVAR_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
