// tessevar: the desktop program. One window; the command line is ignored.
#include <QMessageBox>
#include <exception>

#include "ui/application.h"
#include "ui/failure_display.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  ui::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Tessevar"));
  application.setApplicationName(QStringLiteral("Tessevar"));
  // Ties the window to the desktop entry tessevar.desktop.
  application.setDesktopFileName(QStringLiteral("tessevar"));
  try {
    ui::Form1 = new ui::TForm1;
  } catch (...) {
    // Before the loop runs there is no window to own the box and nothing to
    // go on with.
    ui::Form1 = nullptr;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    ui::StartupErrorText(std::current_exception()), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  ui::Form1->show();
  // The loop ends when the window is closed, or, for a close during a run,
  // once that run has returned; either way with 0.
  const int code = application.exec();
  delete ui::Form1;
  return code;
}
