// The failure display: how an error that escaped a handler is shown.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace ui {

// The text for an error: its message (of the innermost error when it wraps
// others and that one has a message), with a full stop added when the last
// character's code is above that of the full stop.
QString FailureText(std::exception_ptr error);

// What the box shows. Tests replace the presenter to see these values
// without a modal box.
struct FailureBox {
  QString caption;
  QString text;
};
using FailurePresenter = std::function<void(const FailureBox&)>;

// Shows a modal box with the caption, the text, a single OK button and the
// stop icon, owned by the active window; returns when the user has closed it.
void ShowFailureBox(const FailureBox& box);

// Replaces the presenter ShowFailureBox forwards to; an empty one brings
// back the message box. Returns the previous one.
FailurePresenter SetFailurePresenter(FailurePresenter presenter);

// "Application Error" box text for an error during start-up, before the
// message loop: the kind of error and its message.
QString StartupErrorText(std::exception_ptr error);

}  // namespace ui
