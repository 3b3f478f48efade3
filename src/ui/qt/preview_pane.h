// img, the preview pane: shows its raster at scale 1, centred, on the
// background colour. The raster is also the engine's working copy of the
// current source frame, so what is shown is exactly what the engine reads.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "platform/bitmap32.h"

namespace ui {

class TImage32 : public QWidget {
  Q_OBJECT

 public:
  explicit TImage32(QWidget* parent = nullptr);

  // The preview raster. Every change of it schedules one repaint, drawn the
  // next time the application processes its pending events.
  platform::TBitmap32& Bitmap() { return bitmap_; }
  const platform::TBitmap32& Bitmap() const { return bitmap_; }

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

  // Where a raster of the given size lies in a control of the given size:
  // the form's placement (form::RasterPlace) as a Qt rectangle.
  static QRect RasterPlace(QSize control, int raster_width, int raster_height);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RasterChanged();
  // Paints the region by copying the raster's rows into the window's
  // surface, the margins filled, without a painter: per frame of a run the
  // painter's setting up costs a good part of what copying the rows does.
  // False, with nothing painted, where the surface is not a plain 32-bit
  // image at one device pixel a pixel; the painter paints then.
  bool PaintStraight(const QRegion& region);
  // Where the raster lies now, clipped to the pane; empty for an empty raster.
  QRect VisiblePlace() const;

  platform::TBitmap32 bitmap_;
  QRect shown_place_;  // the raster's visible part at the last paint
  // Opaque copy of the part being drawn, kept between paints: a run repaints
  // once per frame, mostly at one size.
  QImage buffer_;
  QColor color_{128, 128, 128};  // clGray until the window sets its own
};

}  // namespace ui
