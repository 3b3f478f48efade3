// The preview pane in Qt: that it draws the raster pixel for pixel where the
// form places it (the placement is tested with the form), and when it
// repaints.
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QtTest>

#include "ui/form/preview_place.h"
#include "ui/qt/main_window.h"
#include "ui/qt/preview_pane.h"
#include "ui_test_support.h"

class PreviewPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void RasterIsCentredAtScaleOne_data();
  void RasterIsCentredAtScaleOne();
  void ChangesRepaintOnceWhenEventsAreProcessed();
  void ScreenShowsTheLatestRasterAfterEachChange();
};

namespace {

constexpr QRgb kGray = 0xFFAAAAAA;

// A pixel that tells its own place, with an alpha that varies and must not
// show: colour channels never equal the gray's 0xAA in all three.
platform::TColor32 PatternPixel(int x, int y) {
  const auto alpha = static_cast<platform::TColor32>((x * 37 + y) & 0xFF) << 24;
  return alpha | static_cast<platform::TColor32>(x & 0xFF) << 16 | static_cast<platform::TColor32>(y & 0xFF) << 8 |
         static_cast<platform::TColor32>(0x10 + ((x ^ y) & 0x3F));
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

void PreviewPaneTest::RasterIsCentredAtScaleOne_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<bool>("opaque");      // every alpha 255, as GIF frames are; else mixed

  // In the 265 x 306 pane.
  QTest::newRow("100x80: margins all round") << 100 << 80 << false;
  QTest::newRow("300 wide: 17 columns cut on the left, 18 on the right") << 300 << 51 << false;
  QTest::newRow("exactly the pane") << 265 << 306 << false;
  QTest::newRow("larger both ways") << 400 << 501 << false;
  QTest::newRow("wider but lower: bands above and below") << 300 << 100 << false;
  QTest::newRow("one pixel") << 1 << 1 << false;
  QTest::newRow("width 0") << 0 << 50 << false;
  QTest::newRow("height 0") << 50 << 0 << false;
  QTest::newRow("100x80, opaque") << 100 << 80 << true;
  QTest::newRow("larger both ways, opaque") << 400 << 501 << true;
}

void PreviewPaneTest::RasterIsCentredAtScaleOne() {
  QFETCH(int, width);
  QFETCH(int, height);
  const platform::Rect place = ui::form::RasterPlace(265, 306, width, height);
  const QPoint top_left(place.left, place.top);
  QFETCH(bool, opaque);
  const auto pixel = [opaque](int x, int y) { return PatternPixel(x, y) | (opaque ? 0xFF000000u : 0u); };

  ui::TForm1 form;
  platform::TBitmap32& raster = form.img->Bitmap();
  raster.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) raster.SetPixelS(x, y, pixel(x, y));

  const QImage pane = form.img->grab().toImage();
  QCOMPARE(pane.size(), QSize(265, 306));
  int shown = 0;
  for (int y = 0; y < pane.height(); ++y) {
    for (int x = 0; x < pane.width(); ++x) {
      const int raster_x = x - top_left.x();
      const int raster_y = y - top_left.y();
      const bool on_raster = width > 0 && height > 0 && raster_x >= 0 && raster_x < width && raster_y >= 0 &&
                             raster_y < height;
      const QRgb expected = on_raster ? (pixel(raster_x, raster_y) | 0xFF000000u) : kGray;
      if ((pane.pixel(x, y) | 0xFF000000u) != expected) {
        QFAIL(qPrintable(QStringLiteral("pane pixel (%1, %2) is %3, expected %4")
                             .arg(x).arg(y).arg(pane.pixel(x, y), 8, 16).arg(expected, 8, 16)));
      }
      shown += on_raster ? 1 : 0;
    }
  }
  QCOMPARE(shown > 0, width > 0 && height > 0);
}

void PreviewPaneTest::ChangesRepaintOnceWhenEventsAreProcessed() {
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  PaintCounter counter;
  form.img->installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;

  // Several changes, as one frame of a run makes them: no paint yet.
  platform::TBitmap32& raster = form.img->Bitmap();
  raster.SetSize(40, 30);
  raster.Clear(0xFF102030);
  raster.SetPixelS(3, 3, 0xFFFFFFFF);
  raster.Changed();
  QCOMPARE(counter.paints, 0);

  // One round of event processing paints once, showing the last state.
  form.ProcessMessages();
  QCOMPARE(counter.paints, 1);
  form.ProcessMessages();
  QCOMPARE(counter.paints, 1);

  // A clear of an empty raster changes nothing, so nothing is repainted.
  raster.SetSize(0, 0);
  form.ProcessMessages();
  counter.paints = 0;
  raster.Clear(platform::kBackgroundGray);
  form.ProcessMessages();
  QCOMPARE(counter.paints, 0);
}

void PreviewPaneTest::ScreenShowsTheLatestRasterAfterEachChange() {
  // Repaints cover only where the raster lies now and where it lay before;
  // what is on screen after each round must still be the whole picture.
  ui::TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  platform::TBitmap32& raster = form.img->Bitmap();
  struct Step {
    int width, height;
    platform::TColor32 colour;
    bool pattern = false;  // the pattern of varying alpha instead of the colour
  };
  const Step steps[] = {{300, 400, 0xFF204060}, {100, 80, 0xFF802010}, {120, 60, 0xFF108020},
                        {7, 300, 0xFF000000},   {0, 0, 0},             {50, 50, 0xFFFFFFFF},
                        {130, 70, 0, true},     {280, 320, 0, true}};
  for (const Step& step : steps) {
    raster.SetSize(step.width, step.height);
    raster.Clear(step.colour);
    if (step.pattern) {
      for (int y = 0; y < step.height; ++y)
        for (int x = 0; x < step.width; ++x) raster.SetPixelS(x, y, PatternPixel(x, y));
      raster.Changed();
    }
    form.ProcessMessages();
    const QImage screen = form.screen()->grabWindow(form.winId()).toImage().copy(form.img->geometry());
    const QImage full = form.img->grab().toImage();
    QCOMPARE(screen.size(), full.size());
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if ((screen.pixel(x, y) & 0xFFFFFF) != (full.pixel(x, y) & 0xFFFFFF))
          QFAIL(qPrintable(QStringLiteral("%1 x %2: pane pixel (%3, %4) is stale")
                               .arg(step.width).arg(step.height).arg(x).arg(y)));
  }
}

TESSEVAR_UI_TEST_MAIN(PreviewPaneTest)
#include "preview_pane_test.moc"
