// The progress bar of the main window: a continuous bar in a sunken frame.
#pragma once

#include <QProgressBar>

namespace ui {

// Drawn plainly instead of through the style: the bar is set after every
// output group and QProgressBar repaints at once on every change, and the
// style's shaded bar costs as much to draw as converting a frame does.
class SmoothProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit SmoothProgressBar(QWidget* parent = nullptr);

  // Width in pixels of the filled part inside the frame.
  int FilledWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
