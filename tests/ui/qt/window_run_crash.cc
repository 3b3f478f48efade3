// window_run_crash PROGRAM SLOT=GIF...
// The Qt window on the offscreen platform, its program file at PROGRAM (so
// that it writes into the Export beside it), the slots given their GIFs and
// Convert clicked once. Linked with the crash point, it kills itself after
// the step TESSEVAR_CRASH_AT names; exit code 0 after a run that went
// through, 1 after a failed one.
#include <QtTest>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "ui/qt/application.h"
#include "ui_test_support.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ui::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Tessevar"));
  ui_testing::TestForm form(platform::PathFromUtf8(argv[1]));
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) return 2;
    form.SetSlotPath(std::stoi(argument.substr(0, equals)), platform::PathFromUtf8(argument.substr(equals + 1)));
  }
  form.show();
  try {
    form.Form().Button1Click();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
