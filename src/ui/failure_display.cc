/*
 * Turns an exception into text and shows it in a modal Qt box, or hands it to a replacement
 * presenter. Both text functions rethrow the pointer to reach the exception's type, then walk its
 * nested causes for the deepest message that says something. The presenter is one process-wide
 * value that ShowFailureBox consults on every call.
 */
#include "ui/failure_display.h"

#include <cxxabi.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/display_text.h"
#include "platform/errors.h"

namespace ui {
namespace {

// Built on first use, and empty until SetFailurePresenter fills it, which selects the message box.
FailurePresenter& Presenter() {
  static FailurePresenter presenter;
  return presenter;
}

std::string MessageOf(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const platform::Exception*>(&error)) return ours->Message();
  return error.what();
}

// The innermost message that is not empty, following std::nested_exception.
std::string InnermostMessage(const std::exception& error) {
  // Starts as the fallback: "a" wrapping "b" wrapping an empty message yields "b". A nested object
  // that is not a std::exception ends the walk and keeps the message so far.
  std::string message = MessageOf(error);
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    std::string inner_message = InnermostMessage(inner);
    if (!inner_message.empty()) message = std::move(inner_message);
  } catch (...) {
  }
  return message;
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
}

}  // namespace

// The pointer must not be null, since std::rethrow_exception requires an exception to throw.
QString FailureText(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = InnermostMessage(e);
  } catch (...) {
    message = "Unknown error";
  }
  return QString::fromStdString(platform::DisplayText(message));
}

void ShowFailureBox(const FailureBox& box) {
  if (Presenter()) {
    Presenter()(box);
    return;
  }
  // The box disables the application's other windows while it is open.
  // Afterwards the window that was active, and its focused control, get
  // activation and focus back; not every window system does that by itself.
  const QPointer<QWidget> active = QApplication::activeWindow();
  // QPointer turns null if the widget is destroyed while exec() runs its event loop, so the checks
  // afterwards never touch a dead widget.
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
  // Moved out before the assignment below, which would otherwise overwrite the value to be
  // returned.
  FailurePresenter previous = std::move(Presenter());
  Presenter() = std::move(presenter);
  return previous;
}

QString StartupErrorText(std::exception_ptr error) {
  std::string kind;
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // typeid on the reference gives the thrown object's dynamic type. The kind therefore names the
    // outermost exception, while the message comes from the innermost.
    kind = TypeName(typeid(e));
    message = InnermostMessage(e);
  } catch (...) {
    kind = "unknown exception";
  }
  return QString::fromStdString("Exception " + kind + " in module tessevar.\n" +
                                platform::DisplayText(message));
}

}  // namespace ui
