// The main window right after start: caption, size, controls, focus, fonts.
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "ui/main_window.h"
#include "ui/window_font.h"
#include "ui_test_support.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void StartsInItsDesignedState();
  void ControlsLieWhereDesigned_data();
  void ControlsLieWhereDesigned();
  void SlotFieldsShowTheirDefaultTexts_data();
  void SlotFieldsShowTheirDefaultTexts();
  void TabOrderAndFirstFocus();
  void CaptionsFitTheirControls();
  void TypingIntoASlotFieldChangesNothing();
  void StatusColoursShowOnTheFields_data();
  void StatusColoursShowOnTheFields();
  void ProgressBarFillsInProportion_data();
  void ProgressBarFillsInProportion();
  void ClosingWhileIdleEndsTheLoopWithZero();
};

namespace {

// Every pixel of an image with one colour, alpha aside.
bool Uniform(const QImage& image, QRgb colour) {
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

  QCOMPARE(form.windowTitle(), QStringLiteral("Tessevar 1.3.0 (x64)"));
  QVERIFY(form.windowIcon().availableSizes().contains(QSize(64, 64)));
  QCOMPARE(form.size(), QSize(624, 364));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  const QRect screen = form.screen()->geometry();
  QCOMPARE(form.pos(), QPoint(screen.left() + (screen.width() - 624) / 2, screen.top() + (screen.height() - 364) / 2));

  QVERIFY(form.CheckBox->isChecked());
  QCOMPARE(form.ProgressBar->minimum(), 0);
  QCOMPARE(form.ProgressBar->maximum(), 65);
  QCOMPARE(form.ProgressBar->value(), 0);
  QVERIFY(form.Button1->isEnabled());
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    QVERIFY(form.SlotField(slot)->isReadOnly());
    QCOMPARE(form.SlotField(slot)->palette().color(QPalette::Base), ui::clWindow());
  }

  QCOMPARE(form.img->Color(), QColor(170, 170, 170));
  QVERIFY(form.img->Bitmap().Empty());
  const QImage pane = form.img->grab().toImage();
  QCOMPARE(pane.size(), QSize(265, 306));
  QVERIFY(Uniform(pane, qRgb(170, 170, 170)));
}

void MainWindowTest::ControlsLieWhereDesigned_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  const int field_tops[] = {8, 32, 56, 80, 104, 127, 152, 176, 200, 224, 248, 272, 296};
  const int button_tops[] = {8, 32, 56, 80, 104, 128, 152, 176, 200, 224, 248, 272, 296};
  for (int slot = 1; slot <= 13; ++slot) {
    const QString field = QStringLiteral("Edit%1").arg(slot);
    const QString button = QStringLiteral("Button%1").arg(slot + 1);
    QTest::newRow(qPrintable(field)) << field << QRect(8, field_tops[slot - 1], 314, 21) << QString();
    QTest::newRow(qPrintable(button)) << button << QRect(320, button_tops[slot - 1], 25, 18) << QStringLiteral("...");
  }
  QTest::newRow("Button1") << "Button1" << QRect(496, 320, 120, 25) << QStringLiteral("Convert | Konvertovat");
  QTest::newRow("Button15") << "Button15" << QRect(432, 320, 58, 25) << QStringLiteral("Reset");
  QTest::newRow("CheckBox") << "CheckBox" << QRect(8, 324, 409, 17)
                            << QStringLiteral("Remove transparency from animation | Odstranění průhledných oblastí z animace");
  QTest::newRow("ProgressBar") << "ProgressBar" << QRect(8, 347, 608, 17) << QString();
  QTest::newRow("img") << "img" << QRect(351, 8, 265, 306) << QString();
}

void MainWindowTest::ControlsLieWhereDesigned() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  ui::TForm1 form;
  auto* control = form.findChild<QWidget*>(name);
  QVERIFY2(control != nullptr, qPrintable(name));
  QCOMPARE(control->parentWidget(), &form);
  QCOMPARE(control->geometry(), geometry);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), caption);
  // One font for the window and every control.
  QCOMPARE(control->font().pixelSize(), ui::kWindowFontPixelHeight);
  QCOMPARE(control->font().family(), form.font().family());
}

void MainWindowTest::SlotFieldsShowTheirDefaultTexts_data() {
  QTest::addColumn<int>("slot");
  QTest::addColumn<QString>("text");
  // Precomposed, as the skip rule compares code units.
  QTest::newRow("1") << 1 << QStringLiteral("Walk / Ch\u016Fze");
  QTest::newRow("2") << 2 << QStringLiteral("Run / B\u011Bh");
  QTest::newRow("3") << 3 << QStringLiteral("Idle / St\u00E1n\u00ED na m\u00EDst\u011B");
  QTest::newRow("4") << 4 << QStringLiteral("Eat / Jeden\u00ED, d\u00E1v\u00E1n\u00ED do pusy");
  QTest::newRow("5") << 5 << QStringLiteral("Alert / Zpozorn\u011Bn\u00ED");
  QTest::newRow("6") << 6 << QStringLiteral("Attack 1 / \u00DAtok");
  QTest::newRow("7") << 7 << QStringLiteral("Attack 2 / \u00DAtok");
  QTest::newRow("8") << 8 << QStringLiteral("Get Hit / Dostat z\u00E1sah");
  QTest::newRow("9") << 9 << QStringLiteral("Die 1 / Um\u0159en\u00ED");
  QTest::newRow("10") << 10 << QStringLiteral("Idle / St\u00E1n\u00ED na m\u00EDst\u011B");
  QTest::newRow("11") << 11 << QStringLiteral("Fidget / Vtrt\u011Bn\u00ED");
  QTest::newRow("12") << 12 << QStringLiteral("Lie Down / Lehnut\u00ED");
  QTest::newRow("13") << 13 << QStringLiteral("Die 2 / Um\u0159en\u00ED");
}

void MainWindowTest::SlotFieldsShowTheirDefaultTexts() {
  QFETCH(int, slot);
  QFETCH(QString, text);
  ui::TForm1 form;
  QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(slot)), form.SlotField(slot));
  QCOMPARE(form.SlotField(slot)->text(), text);
  QCOMPARE(QString::fromStdU16String(form.SlotText(slot)), text);
}

void MainWindowTest::TabOrderAndFirstFocus() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), form.Button1);

  QStringList expected = {QStringLiteral("Button1")};
  for (int slot = 1; slot <= 13; ++slot) expected << QStringLiteral("Edit%1").arg(slot);
  for (int button = 2; button <= 14; ++button) expected << QStringLiteral("Button%1").arg(button);
  expected << QStringLiteral("CheckBox") << QStringLiteral("Button15");

  QStringList order;
  QWidget* widget = form.Button1;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != form.Button1 && order.size() <= expected.size());
  QCOMPARE(order, expected);
  QCOMPARE(form.ProgressBar->focusPolicy(), Qt::NoFocus);
  QCOMPARE(form.img->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::CaptionsFitTheirControls() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The face in use renders at the designed height.
  QCOMPARE(QFontInfo(form.font()).pixelSize(), ui::kWindowFontPixelHeight);
  const auto buttons = form.findChildren<QAbstractButton*>();
  QCOMPARE(buttons.size(), 16);  // Button1 to Button15 and the check box
  for (const QAbstractButton* button : buttons) {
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
  form.SetSlotColor(6, engine::SlotColor::Lime);
  form.SetSlotColor(6, engine::SlotColor::Yellow);
  form.SetSlotColor(6, static_cast<engine::SlotColor>(color));
  QCOMPARE(form.Edit6->palette().color(QPalette::Base), expected);
  // What the style paints: a point inside the field, right of its text.
  const QImage field = form.Edit6->grab().toImage();
  QCOMPARE(QColor(field.pixel(field.width() - 10, field.height() / 2)), expected);
  // The neighbours keep theirs.
  QCOMPARE(form.Edit5->palette().color(QPalette::Base), ui::clWindow());
  QCOMPARE(form.Edit7->palette().color(QPalette::Base), ui::clWindow());
}

void MainWindowTest::ProgressBarFillsInProportion_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("filled");  // of the 606 pixels inside the frame
  QTest::newRow("empty") << 0 << 0;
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
  for (int x = 1; x < bar.width() - 1; ++x) painted += QColor(bar.pixel(x, bar.height() / 2)) == highlight ? 1 : 0;
  QCOMPARE(painted, filled);
}

void MainWindowTest::ClosingWhileIdleEndsTheLoopWithZero() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  qApp->setQuitOnLastWindowClosed(true);
  QTimer::singleShot(0, &form, [&form] { form.close(); });
  const int code = QCoreApplication::exec();
  qApp->setQuitOnLastWindowClosed(false);
  QCOMPARE(code, 0);
  QVERIFY(!form.isVisible());
}

TESSEVAR_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
