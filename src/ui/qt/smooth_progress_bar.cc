#include "ui/qt/smooth_progress_bar.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace ui {

SmoothProgressBar::SmoothProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int SmoothProgressBar::FilledWidth() const {
  const long long span = static_cast<long long>(maximum()) - minimum();
  const int inner = std::max(0, width() - 2);
  if (span <= 0) return value() >= maximum() ? inner : 0;
  const long long done = std::clamp(static_cast<long long>(value()) - minimum(), 0LL, span);
  return static_cast<int>(inner * done / span);
}

void SmoothProgressBar::paintEvent(QPaintEvent* /*event*/) {
  // Solid rectangles only, each pixel painted once: the raster engine fills
  // those straight, where an outline drawn with a pen goes through its path
  // stroker, at many times the cost, on every change of the position.
  QPainter painter(this);
  const QPalette& colours = palette();
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0) return;
  const QColor frame = colours.color(QPalette::Mid);
  painter.fillRect(0, 0, w, 1, frame);
  if (h > 1) painter.fillRect(0, h - 1, w, 1, frame);
  if (h <= 2) return;
  painter.fillRect(0, 1, 1, h - 2, frame);
  if (w > 1) painter.fillRect(w - 1, 1, 1, h - 2, frame);
  const int inner = std::max(0, w - 2);
  const int filled = std::min(FilledWidth(), inner);
  if (filled > 0) painter.fillRect(1, 1, filled, h - 2, colours.color(QPalette::Highlight));
  if (inner > filled) painter.fillRect(1 + filled, 1, inner - filled, h - 2, colours.color(QPalette::Base));
}

}  // namespace ui
