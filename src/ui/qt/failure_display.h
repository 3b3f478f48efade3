// The failure display's box, drawn with Qt: how an error that escaped a
// handler is shown. Its text is the form's (form::FailureText).
#pragma once

#include <QString>
#include <functional>

namespace ui {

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

}  // namespace ui
