// Start-up of the Qt program: the command line has no effect, and a start
// that cannot go on ends with a report on standard error and exit code 1,
// never an abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>
#include <vector>

#include "platform/version.h"
#include "ui_test_support.h"

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void QtsOwnOptionsHaveNoEffect();
  void FailedStartEndsWithExitCodeOne_data();
  void FailedStartEndsWithExitCodeOne();
};

void StartupTest::QtsOwnOptionsHaveNoEffect() {
  // main() below gave the application Qt's options for a mirrored layout
  // and for a platform that does not exist; had Qt taken the latter, the
  // test would not have started at all.
  QCOMPARE(QCoreApplication::arguments().size(), qsizetype{1});
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  ui::TForm1 form;
  QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
  QCOMPARE(form.windowTitle(), QStringLiteral("Tessevar %1 (x64)").arg(QString::fromUtf8(platform::kVersion)));
}

void StartupTest::FailedStartEndsWithExitCodeOne_data() {
  QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, empty: unset
  QTest::addColumn<QString>("display");   // DISPLAY, empty: unset
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("no_display");  // said in our words
  QTest::newRow("no display named") << QString() << QString() << QStringList() << true;
  QTest::newRow("the X platform asked for, no display named")
      << QStringLiteral("xcb") << QString() << QStringList() << true;
  QTest::newRow("a display that is not there")
      << QString() << QStringLiteral(":98765") << QStringList() << true;
  QTest::newRow("no such platform plugin") << QStringLiteral("xyz") << QString() << QStringList() << false;
  // Were the command line Qt's, this would start the window and never end.
  QTest::newRow("a platform on the command line is ignored")
      << QStringLiteral("xyz") << QString() << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
      << false;
}

void StartupTest::FailedStartEndsWithExitCodeOne() {
  QFETCH(QString, platform);
  QFETCH(QString, display);
  QFETCH(QStringList, arguments);
  QFETCH(bool, no_display);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TESSEVAR_PROGRAM), arguments);
  QVERIFY(program.waitForStarted());
  if (!program.waitForFinished(30000)) {
    program.kill();
    program.waitForFinished();
    QFAIL("the program did not end");
  }
  const QString errors = QString::fromUtf8(program.readAllStandardError());
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 1);
  QVERIFY2(errors.contains(QStringLiteral("Application Error\nException ")), qPrintable(errors));
  QVERIFY2(errors.contains(QStringLiteral(" in module tessevar.\n")), qPrintable(errors));
  if (no_display) {
    // What to do about it, in our words, and nothing of Qt's advice to
    // reinstall or its list of plugins.
    QVERIFY2(errors.startsWith(QStringLiteral("Application Error\nException ui::ENoDisplay in module tessevar.\n"
                                              "No display could be opened: set DISPLAY, or use tessevar-convert to "
                                              "convert without a window.\n")),
             qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("Reinstalling")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("platform plugin")), qPrintable(errors));
  } else {
    // Qt's own words on what failed come with it.
    QVERIFY2(errors.contains(QStringLiteral("platform plugin")), qPrintable(errors));
  }
}

int main(int argc, char** argv) {
  // The program's name and Qt's own options; the test's options stay for
  // the test alone.
  static char reverse[] = "-reverse";
  static char platform[] = "-platform";
  static char nowhere[] = "xyz";
  std::vector<char*> with_qt_options = {argv[0], reverse, platform, nowhere, nullptr};
  int with_qt_options_count = 4;
  ui::TApplication application(with_qt_options_count, with_qt_options.data());
  application.setQuitOnLastWindowClosed(false);
  StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
