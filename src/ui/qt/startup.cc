#include "ui/qt/startup.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "ui/form/failure_text.h"
#include "ui/form/form_description.h"
#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

namespace ui {

// A failure that Qt reports as fatal while the application starts.
class QtStartupError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// No display to show the window on: the commonest failure to start, on a
// server or in a terminal without a desktop session, said in our words
// instead of Qt's advice to reinstall.
class ENoDisplay : public platform::Exception {
 public:
  ENoDisplay()
      : platform::Exception("No display could be opened: set DISPLAY, or use tessevar-convert to convert "
                            "without a window.") {}
};

namespace {

constexpr const char* kModule = "tessevar";

void WriteToStandardError(const std::string& report) {
  std::fputs(report.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// A message Qt gave while the application object was being made, kept until
// it is known whether start-up fails for want of a display.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

// Qt ends the process with abort() after a fatal message. During start-up
// that is no crash but a failure to start, so it ends like every other
// start-up failure: the report on standard error and exit code 1. Other
// messages go on to the handler that was there before; while the
// application object is made they are held back, since the platform's
// complaints about a missing display are not what the user needs to read.
QtMessageHandler previous_handler = nullptr;
bool holding = false;
std::vector<HeldMessage> held;

void PassOn(QtMsgType type, const char* category, const QString& text) {
  const QMessageLogContext context(nullptr, 0, nullptr, category);
  if (previous_handler != nullptr) previous_handler(type, context, text);
}

void PassOnHeld() {
  holding = false;
  for (const HeldMessage& message : held) PassOn(message.type, message.category.constData(), message.text);
  held.clear();
}

// Whether the platform failed for want of a display: the X or Wayland
// connection failed, or neither is named and no other platform was asked for.
bool NoDisplay() {
  for (const HeldMessage& message : held)
    if (message.text.contains(QLatin1String("could not connect to display")) ||
        message.text.contains(QLatin1String("Failed to create wl_display")))
      return true;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool display_platform = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
  return display_platform && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (holding) {
      held.push_back({type, QByteArray(context.category), message});
    } else {
      PassOn(type, context.category, message);
    }
    return;
  }
  if (holding && NoDisplay()) {
    WriteToStandardError(StartupFailureReport(std::make_exception_ptr(ENoDisplay())));
  } else {
    PassOnHeld();
    WriteToStandardError(StartupFailureReport(std::make_exception_ptr(QtStartupError(message.toStdString()))));
  }
  std::_Exit(1);
}

// Installed for start-up only: once the message loop runs, the window is
// there and Qt's own handling of its fatal errors is left alone.
class StartupMessages {
 public:
  StartupMessages() { previous_handler = qInstallMessageHandler(StartupMessageHandler); }
  ~StartupMessages() { End(); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;
  // Messages are held back until the application object is made.
  void Hold() { holding = true; }
  void Release() { PassOnHeld(); }
  void End() {
    Release();
    if (!ended_) qInstallMessageHandler(previous_handler);
    ended_ = true;
  }

 private:
  bool ended_ = false;
};

}  // namespace

std::string StartupFailureReport(std::exception_ptr error) { return form::StartupErrorReport(error, kModule); }

int RunTessevar(int argc, char** argv) {
  StartupMessages startup_messages;
  std::unique_ptr<TApplication> application;
  try {
    startup_messages.Hold();
    application = std::make_unique<TApplication>(argc, argv);
    startup_messages.Release();
  } catch (...) {
    startup_messages.Release();
    // No application object, so no box: standard error is all there is.
    WriteToStandardError(StartupFailureReport(std::current_exception()));
    return 1;
  }
  const form::FormSettings& settings = form::Settings();
  application->SetTitle(QString::fromUtf16(settings.application_title.data(),
                                           static_cast<qsizetype>(settings.application_title.size())));
  application->setApplicationName(application->Title());
  // Ties the window to the desktop entry tessevar.desktop.
  application->setDesktopFileName(QStringLiteral("tessevar"));
  try {
    Form1 = new TForm1;
  } catch (...) {
    // Before the loop runs there is no window to own the box and nothing to
    // go on with.
    Form1 = nullptr;
    const std::string report = StartupFailureReport(std::current_exception());
    WriteToStandardError(report);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(form::kStartupErrorCaption.data(),
                                                              static_cast<qsizetype>(form::kStartupErrorCaption.size())),
                    QString::fromStdString(form::StartupErrorText(std::current_exception(), kModule)),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return 1;
  }
  Form1->show();
  startup_messages.End();
  // The loop ends when the window is closed, or, for a close during a run,
  // once that run has returned; either way with 0.
  const int code = application->exec();
  delete Form1;
  return code;
}

}  // namespace ui
