#include "ui/qt/application.h"

#include <QThread>
#include <QWidget>

#include "ui/form/failure_text.h"
#include "ui/qt/failure_display.h"

namespace ui {

namespace {

// What Qt is given of the command line: the program's name alone. Qt keeps
// a reference to the count and the list for the life of the application,
// and there is one application object per process.
int qt_argc = 1;
char* qt_argv[] = {nullptr, nullptr};

char** ProgramNameOnly(char** argv) {
  // A program may be started with no arguments at all, not even its name.
  static char fallback_name[] = "tessevar";
  qt_argv[0] = argv != nullptr && argv[0] != nullptr ? argv[0] : fallback_name;
  qt_argc = 1;
  return qt_argv;
}

}  // namespace

TApplication::TApplication(int& /*argc*/, char** argv) : QApplication(qt_argc, ProgramNameOnly(argv)) {}

TApplication* Application() { return static_cast<TApplication*>(QCoreApplication::instance()); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // The one place where errors from handlers are caught. An error leaves a
  // click handler through Qt's own frames between here and the slot; they
  // keep their state consistent for that (a button is released before it
  // emits clicked), so the window goes on working after the box, which the
  // window tests check.
  bool handled = false;
  ++dispatch_depth_;
  try {
    handled = QApplication::notify(receiver, event);
  } catch (...) {
    handled = true;
    HandleException(std::current_exception());
  }
  --dispatch_depth_;
  // Only between two events of the loop, never inside a handler: a close
  // requested during a run takes effect after the run and after its failure
  // box, if it had one. Without a running loop there is nothing to end.
  if (dispatch_depth_ == 0 && terminate_requested_ && QThread::currentThread()->loopLevel() > 0) {
    terminate_requested_ = false;
    QCoreApplication::exit(0);
  }
  return handled;
}

void TApplication::HandleException(std::exception_ptr error) {
  // A widget that holds the mouse would keep it while the box is open.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  ShowFailureBox({title_, QString::fromStdString(form::FailureText(error))});
  emit FailureShown();
}

void TApplication::Terminate() { terminate_requested_ = true; }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace ui
