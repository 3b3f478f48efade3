#include "ui/preview_pane.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace ui {

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted each time, margins included: nothing needs erasing
  // first, and the old picture stays until the new one is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  // update() only marks the pane; any number of changes between two rounds
  // of event processing give one repaint showing the latest raster.
  bitmap_.SetOnChange([this] { update(); });
}

void TImage32::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QRect TImage32::RasterPlace(QSize control, int raster_width, int raster_height) {
  // C++ integer division truncates toward zero, as the placement asks.
  const int left = (control.width() - raster_width) / 2;
  const int top = (control.height() - raster_height) / 2;
  return QRect(left, top, raster_width, raster_height);
}

void TImage32::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor background = QColor(color_.red(), color_.green(), color_.blue());
  if (bitmap_.Empty()) {
    painter.fillRect(rect(), background);
    return;
  }

  const QRect place = RasterPlace(size(), bitmap_.Width(), bitmap_.Height());
  for (const QRect& margin : QRegion(rect()).subtracted(QRegion(place))) painter.fillRect(margin, background);

  const QRect visible = place.intersected(rect());
  if (visible.isEmpty()) return;
  // Only the visible part is copied, with the alpha byte forced to opaque:
  // on screen only red, green and blue count.
  QImage image(visible.size(), QImage::Format_RGB32);
  const int first_column = visible.left() - place.left();
  const int first_row = visible.top() - place.top();
  for (int y = 0; y < visible.height(); ++y) {
    const platform::TColor32* source = bitmap_.ScanLine(first_row + y) + first_column;
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < visible.width(); ++x) target[x] = source[x] | 0xFF000000u;
  }
  painter.drawImage(visible.topLeft(), image);
}

}  // namespace ui
