#include "ui/qt/preview_pane.h"

#include <QImage>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ui/form/preview_place.h"

namespace ui {

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted each time, margins included: nothing needs erasing
  // first, and the old picture stays until the new one is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  bitmap_.SetOnChange([this] { RasterChanged(); });
}

void TImage32::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QRect TImage32::RasterPlace(QSize control, int raster_width, int raster_height) {
  const platform::Rect place = form::RasterPlace(control.width(), control.height(), raster_width, raster_height);
  return QRect(place.left, place.top, place.Width(), place.Height());
}

QRect TImage32::VisiblePlace() const {
  if (bitmap_.Empty()) return QRect();
  return RasterPlace(size(), bitmap_.Width(), bitmap_.Height()).intersected(rect());
}

void TImage32::RasterChanged() {
  // Only marks the pane; any number of changes between two rounds of event
  // processing give one repaint showing the latest raster. Of the pane, only
  // where the raster is now and where it was shown last can look different:
  // the margins elsewhere are background either way. That keeps a run's
  // repaints, one per frame, down to the frame's own area.
  update(shown_place_.united(VisiblePlace()));
}

namespace {

// Whether every pixel of the part has alpha 255.
bool Opaque(const platform::TBitmap32& raster, int left, int top, int width, int height) {
  platform::TColor32 all = 0xFFFFFFFFu;
  for (int y = top; y < top + height; ++y) {
    const platform::TColor32* row = raster.ScanLine(y) + left;
    for (int x = 0; x < width; ++x) all &= row[x];
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

}  // namespace

bool TImage32::PaintStraight(const QRegion& region) {
  // Only into the window's own backing store, never through another painter
  // (a grab, a render into a picture), and only where a pixel of the pane is
  // a pixel of the surface: with a scale the painter has to map them.
  if (sharedPainter() != nullptr) return false;
  QPoint offset;
  QPaintDevice* device = redirected(&offset);
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* surface = static_cast<QImage*>(device);
  const QImage::Format format = surface->format();
  const bool with_alpha = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32;
  // A shared image would be copied by the first write, away from the screen.
  if ((format != QImage::Format_RGB32 && !with_alpha) || surface->devicePixelRatio() != 1.0 ||
      !surface->isDetached())
    return false;

  const QRgb background = qRgb(color_.red(), color_.green(), color_.blue());
  const QRect place = bitmap_.Empty() ? QRect() : RasterPlace(size(), bitmap_.Width(), bitmap_.Height());
  const auto stride = static_cast<std::ptrdiff_t>(surface->bytesPerLine()) / static_cast<std::ptrdiff_t>(sizeof(QRgb));
  auto* bits = reinterpret_cast<QRgb*>(surface->bits());
  // A point of the pane lies at the point less the offset on the surface.
  const auto at = [&](int x, int y) {
    return bits + static_cast<std::ptrdiff_t>(y - offset.y()) * stride + (x - offset.x());
  };
  const QRect on_surface = surface->rect().translated(offset);
  for (const QRect& part : region.intersected(rect().intersected(on_surface))) {
    const QRect drawn = part.intersected(place);
    for (int y = part.top(); y <= part.bottom(); ++y) {
      if (drawn.isEmpty() || y < drawn.top() || y > drawn.bottom()) {
        std::fill(at(part.left(), y), at(part.right() + 1, y), background);
        continue;
      }
      std::fill(at(part.left(), y), at(drawn.left(), y), background);
      std::fill(at(drawn.right() + 1, y), at(part.right() + 1, y), background);
      QRgb* target = at(drawn.left(), y);
      // A row the raster does not store (the rest of an image whose data
      // ended early) is its rest colour, drawn without storing it.
      if (y - place.top() >= bitmap_.StoredRows()) {
        std::fill(target, target + drawn.width(), bitmap_.RestColor() | (with_alpha ? 0xFF000000u : 0u));
        continue;
      }
      const platform::TColor32* source = bitmap_.ScanLine(y - place.top()) + (drawn.left() - place.left());
      // As on the painter's road: red, green and blue as they are; alpha
      // opaque where the surface keeps one, and not looked at where it
      // does not.
      if (with_alpha) {
        for (int x = 0; x < drawn.width(); ++x) target[x] = source[x] | 0xFF000000u;
      } else {
        std::memcpy(target, source, static_cast<std::size_t>(drawn.width()) * sizeof(QRgb));
      }
    }
  }
  return true;
}

void TImage32::paintEvent(QPaintEvent* event) {
  shown_place_ = VisiblePlace();
  if (PaintStraight(event->region())) return;
  QPainter painter(this);
  const QColor background(color_.red(), color_.green(), color_.blue());
  const QRect clip = event->rect().intersected(rect());
  if (shown_place_.isEmpty()) {
    painter.fillRect(clip, background);
    return;
  }

  const QRect place = RasterPlace(size(), bitmap_.Width(), bitmap_.Height());
  for (const QRect& margin : QRegion(clip).subtracted(QRegion(place))) painter.fillRect(margin, background);

  const QRect drawn = shown_place_.intersected(clip);
  if (drawn.isEmpty()) return;
  const int first_column = drawn.left() - place.left();
  const int first_row = drawn.top() - place.top();
  painter.setCompositionMode(QPainter::CompositionMode_Source);

  // On screen only red, green and blue count, while the window's surface may
  // well keep an alpha channel. Onto a surface without one (the usual
  // window's), and for a part that is opaque throughout, as every GIF frame
  // is, the raster is drawn straight from its memory: the alpha byte goes
  // nowhere that counts. Onto any other surface (a grab into a pixmap with
  // alpha, say) a part with other alphas is copied first, its alpha forced
  // to opaque. The look at the surface spares a run the pass over every
  // pixel of every frame.
  const QPaintDevice* surface = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
  const bool surface_has_alpha = surface == nullptr || surface->devType() != QInternal::Image ||
                                 static_cast<const QImage*>(surface)->hasAlphaChannel();
  if (!surface_has_alpha || Opaque(bitmap_, first_column, first_row, drawn.width(), drawn.height())) {
    const QImage raster(reinterpret_cast<const uchar*>(bitmap_.Bits()), bitmap_.Width(), bitmap_.Height(),
                        static_cast<qsizetype>(bitmap_.Width()) * 4, QImage::Format_RGB32);
    painter.drawImage(drawn.topLeft(), raster, QRect(first_column, first_row, drawn.width(), drawn.height()));
    return;
  }
  if (buffer_.width() < drawn.width() || buffer_.height() < drawn.height())
    buffer_ = QImage(drawn.size().expandedTo(buffer_.size()), QImage::Format_RGB32);
  const auto stride = static_cast<std::size_t>(buffer_.bytesPerLine()) / sizeof(QRgb);
  auto* target_row = reinterpret_cast<QRgb*>(buffer_.bits());
  for (int y = 0; y < drawn.height(); ++y, target_row += stride) {
    const platform::TColor32* source = bitmap_.ScanLine(first_row + y) + first_column;
    QRgb* target = target_row;
    for (int x = 0; x < drawn.width(); ++x) target[x] = source[x] | 0xFF000000u;
  }
  painter.drawImage(drawn.topLeft(), buffer_, QRect(QPoint(0, 0), drawn.size()));
}

}  // namespace ui
