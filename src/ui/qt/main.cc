// tessevar: the desktop program. One window; the command line is ignored.
#include "ui/qt/startup.h"

int main(int argc, char** argv) { return ui::RunTessevar(argc, argv); }
