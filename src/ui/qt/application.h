// The application object: title, the guard around every event handler that
// hands escaping errors to the failure display, and ending the message loop
// once no handler is running any more.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

namespace ui {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // The command line has no effect: Qt sees only the program's name, so its
  // own options (-platform, -reverse, -style, ...) do nothing either.
  TApplication(int& argc, char** argv);

  // Caption of the failure display's box. The window's caption is its own.
  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // Every event goes through here. An error that escapes its handler ends
  // that handler only: it is shown by the failure display and the program
  // goes on.
  bool notify(QObject* receiver, QEvent* event) override;

  // The failure display for one error: the box with the title as caption.
  void HandleException(std::exception_ptr error);

  // Asks the message loop to end. A request made inside a handler (a close
  // during a conversion run, say) is carried out once the outermost handler
  // has returned, so a run always finishes first.
  void Terminate();
  bool Terminated() const { return terminate_requested_; }

  // Handles all pending events and returns: the window's ProcessMessages.
  static void ProcessMessages();

 signals:
  // The failure display has shown an error and its box has closed.
  void FailureShown();

 private:
  QString title_;
  int dispatch_depth_ = 0;
  bool terminate_requested_ = false;
};

// The one application object, like qApp but with our type.
TApplication* Application();

}  // namespace ui
