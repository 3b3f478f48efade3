#include "ui/qt/failure_display.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace ui {
namespace {

FailurePresenter& Presenter() {
  static FailurePresenter presenter;
  return presenter;
}

}  // namespace

void ShowFailureBox(const FailureBox& box) {
  if (Presenter()) {
    Presenter()(box);
    return;
  }
  // The box disables the application's other windows while it is open.
  // Afterwards the window that was active, and its focused control, get
  // activation and focus back; not every window system does that by itself.
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  {
    QMessageBox message_box(QMessageBox::Critical, box.caption, box.text, QMessageBox::Ok, active);
    message_box.setFont(QApplication::font());  // the system's, as a system box has
    message_box.exec();
  }
  if (active && active->isVisible()) {
    active->activateWindow();
    if (focus && focus->isEnabled()) focus->setFocus(Qt::ActiveWindowFocusReason);
  }
}

FailurePresenter SetFailurePresenter(FailurePresenter presenter) {
  FailurePresenter previous = std::move(Presenter());
  Presenter() = std::move(presenter);
  return previous;
}

}  // namespace ui
