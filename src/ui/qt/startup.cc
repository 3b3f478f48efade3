#include "ui/qt/startup.h"

#include <QMessageBox>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/errors.h"
#include "ui/form/form_behaviour.h"
#include "ui/form/form_description.h"
#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

namespace ui {

// A failure that Qt reports as fatal while the application starts, most
// often no window system to connect to.
class QtStartupError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

namespace {

constexpr const char* kModule = "tessevar";

void WriteToStandardError(const std::string& report) {
  std::fputs(report.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Qt ends the process with abort() after a fatal message. During start-up
// that is no crash but a failure to start, so it ends like every other
// start-up failure: the report on standard error and exit code 1. Other
// messages go on to the handler that was there before.
QtMessageHandler previous_handler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previous_handler != nullptr) previous_handler(type, context, message);
    return;
  }
  WriteToStandardError(StartupFailureReport(std::make_exception_ptr(QtStartupError(message.toStdString()))));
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
  void End() {
    if (!ended_) qInstallMessageHandler(previous_handler);
    ended_ = true;
  }

 private:
  bool ended_ = false;
};

}  // namespace

std::string StartupFailureReport(std::exception_ptr error) {
  return "Application Error\n" + form::StartupErrorText(error, kModule);
}

int RunTessevar(int argc, char** argv) {
  StartupMessages startup_messages;
  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>(argc, argv);
  } catch (...) {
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
