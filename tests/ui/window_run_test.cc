/*
 * Hands a bare QObject class to the test main macro; Q_OBJECT here needs the closing .moc include.
 */
#include "ui_test_support.h"
class T : public QObject { Q_OBJECT };
TESSEVAR_UI_TEST_MAIN(T)
#include "window_run_test.moc"
