// Helpers of the window tests.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

// main() of a window test program: the program's own application object,
// which the failure display and the end of the loop belong to.
#define TESSEVAR_UI_TEST_MAIN(TestClass)                   \
  int main(int argc, char** argv) {                        \
    /* Qt's own file dialog, which the tests can drive. */  \
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); \
    ui::TApplication application(argc, argv);              \
    application.SetTitle(QStringLiteral("Tessevar"));      \
    /* Tests open and close many windows outside a loop. */ \
    application.setQuitOnLastWindowClosed(false);          \
    TestClass test;                                        \
    return QTest::qExec(&test, argc, argv);                \
  }

namespace ui_testing {

// The main window with its program file placed in a test folder, so the run
// writes into <folder>/Export. after_process_messages, when set, runs each
// time the run has had its pending events handled: there the tests look at
// the window in the middle of a run or act on it.
class TestForm : public ui::TForm1 {
 public:
  explicit TestForm(const std::filesystem::path& exe_name) { Form().SetExeName(exe_name); }

  void ProcessMessages() override {
    TForm1::ProcessMessages();
    ++process_messages_calls;
    if (after_process_messages) after_process_messages();
  }

  // As a picker would leave them.
  void SetSlotPath(int slot, const std::filesystem::path& path) {
    SlotField(slot)->setText(QString::fromStdU16String(path.u16string()));
  }

  std::function<void()> after_process_messages;
  int process_messages_calls = 0;
};

// The slot fields' status colours as they show: clYellow, clLime.
inline const QColor kYellow{255, 255, 0};
inline const QColor kLime{0, 255, 0};

// A creature GIF: eight direction blocks of frames_per_block frames each, a
// figure of a few colours on background gray that moves from frame to frame.
// seed varies the sizes and colours between slots.
void WriteCreatureGif(const std::filesystem::path& path, int width, int height, int frames_per_block, int seed);

// Every file in a folder (not recursing), by name.
std::map<std::string, std::vector<std::uint8_t>> FolderContents(const std::filesystem::path& folder);

// What a message box showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  int button_count = 0;
};

// Closes every modal message box with its OK button as soon as it is open,
// and records what it showed.
class MessageBoxCloser : public QObject {
  Q_OBJECT

 public:
  MessageBoxCloser();
  std::vector<SeenBox> seen;

 private:
  void Poll();
  QTimer timer_;
};

// Answers every file dialog as soon as it is open, with the next of the
// queued answers: a path to choose, or an empty string to cancel. Records
// each dialog's title and the file it proposed.
class FileDialogDriver : public QObject {
  Q_OBJECT

 public:
  FileDialogDriver();
  void Choose(const QString& path) { answers_.push_back(path); }
  void Cancel() { answers_.push_back(QString()); }

  struct Seen {
    QString title;
    QString proposed;  // the file name the dialog opened with
  };
  std::vector<Seen> seen;

 private:
  void Poll();
  QTimer timer_;
  std::vector<QString> answers_;
  QPointer<QFileDialog> answering_;
  QString answer_;
};

}  // namespace ui_testing
