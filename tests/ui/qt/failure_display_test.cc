// The failure display: an error escaping any handler is shown in one box and
// the program goes on.
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "platform/errors.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/failure_display.h"
#include "ui_test_support.h"

class FailureDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void TextGainsAFullStopAfterHigherCodes_data();
  void TextGainsAFullStopAfterHigherCodes();
  void InnermostMessageIsShown();
  void BoxHasCaptionTextOneOkAndTheStopIcon();
  void WindowWorksAfterTheBoxCloses();
  void MissingGifIsShownAndTheWindowIsGivenBack();
  void StartupErrorNamesKindAndMessage();

 private:
  std::vector<ui::FailureBox> shown_;
};

void FailureDisplayTest::init() {
  shown_.clear();
  ui::SetFailurePresenter([this](const ui::FailureBox& box) { shown_.push_back(box); });
}

void FailureDisplayTest::cleanup() { ui::SetFailurePresenter({}); }

void FailureDisplayTest::TextGainsAFullStopAfterHigherCodes_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("text");
  QTest::newRow("letter") << "Invalid GIF signature" << "Invalid GIF signature.";
  QTest::newRow("digit") << "Error 5" << "Error 5.";
  QTest::newRow("colon") << "Failed:" << "Failed:.";
  QTest::newRow("question mark") << "What?" << "What?.";
  QTest::newRow("slash, just above the full stop") << "a/" << "a/.";
  QTest::newRow("non-ASCII letter") << QStringLiteral("Umřen\u00ED") << QStringLiteral("Umřen\u00ED.");
  QTest::newRow("full stop") << "Done." << "Done.";
  QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
  QTest::newRow("closing parenthesis") << "(x)" << "(x)";
  QTest::newRow("trailing space") << "Ends in a space " << "Ends in a space ";
  QTest::newRow("space then full stop") << "abc ." << "abc .";
  QTest::newRow("hyphen, just below") << "a-" << "a-";
  QTest::newRow("empty") << "" << "";
}

void FailureDisplayTest::TextGainsAFullStopAfterHigherCodes() {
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

void FailureDisplayTest::InnermostMessageIsShown() {
  auto nested = [](const char* inner) {
    try {
      throw std::runtime_error(inner);
    } catch (...) {
      try {
        std::throw_with_nested(platform::Exception("outer"));
      } catch (...) {
        return std::current_exception();
      }
    }
    return std::exception_ptr();
  };
  QCOMPARE(ui::FailureText(nested("inner")), QStringLiteral("inner."));
  QCOMPARE(ui::FailureText(nested("")), QStringLiteral("outer."));
  QCOMPARE(ui::FailureText(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain."));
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

void FailureDisplayTest::MissingGifIsShownAndTheWindowIsGivenBack() {
  testing_support::TempDir folder;
  ui_testing::WriteCreatureGif(folder / "walk.gif", 12, 10, 1, 1);
  ui_testing::TestForm form(folder / "tessevar");
  form.SetSlotPath(1, folder / "walk.gif");
  form.SetSlotPath(2, folder / "missing.gif");
  form.SetSlotPath(3, folder / "walk.gif");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(shown_[0].caption, QStringLiteral("Tessevar"));
  const QString path = QString::fromStdString(platform::DisplayPath(folder / "missing.gif"));
  QCOMPARE(shown_[0].text, QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path));
  // The run ended in slot 2: slot 1's files are there, slot 3's and
  // liste.txt are not; Convert can be used again.
  QVERIFY(std::filesystem::exists(folder / "Export" / "0_0.bmp"));
  QVERIFY(!std::filesystem::exists(folder / "Export" / "10_0.bmp"));
  QVERIFY(!std::filesystem::exists(folder / "Export" / "liste.txt"));
  QVERIFY(form.Button1->isEnabled());
  QVERIFY(!form.Running());
}

void FailureDisplayTest::StartupErrorNamesKindAndMessage() {
  const QString text = ui::StartupErrorText(std::make_exception_ptr(platform::EWriteError()));
  QVERIFY2(text.contains(QStringLiteral("platform::EWriteError")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("Stream write error.")), qPrintable(text));
}

TESSEVAR_UI_TEST_MAIN(FailureDisplayTest)
#include "failure_display_test.moc"
