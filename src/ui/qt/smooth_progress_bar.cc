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
  QPainter painter(this);
  const QPalette& colours = palette();
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(rect(), colours.color(QPalette::Base));
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawRect(frame);
  const int filled = FilledWidth();
  if (filled > 0) painter.fillRect(QRect(1, 1, filled, height() - 2), colours.color(QPalette::Highlight));
}

}  // namespace ui
