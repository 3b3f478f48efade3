// The style of the slot fields: the application's style, with a field's
// panel (its background and frame) drawn once per look and kept.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionFrame>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// A run turns every field yellow, then lime, then back to the field colour,
// and each turn repaints the field. The style draws a field's panel as
// antialiased rounded rectangles through its path stroker, which costs more
// than the rest of the field's paint; a field only ever shows a few looks
// (one size, three colours, focused or not), so each is drawn once into a
// pixmap and copied from there afterwards. Anything else the style draws as
// it always does.
class FieldPanelStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // A style of the application's kind, owned by this one.
  FieldPanelStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  // Everything that decides how a panel looks.
  struct Look {
    int width = 0;
    int height = 0;
    int ratio = 1;  // device pixels to a pixel
    int state = 0;
    int direction = 0;
    int line_width = 0;
    int mid_line_width = 0;
    int features = 0;
    int hints = 0;
    std::array<quint64, QPalette::NColorRoles> colours{};
    friend bool operator==(const Look&, const Look&) = default;
  };

  // The look of a panel, none when its brushes are more than colours.
  static std::optional<Look> LookOf(const QStyleOptionFrame& frame, int ratio, QPainter::RenderHints hints);

  // The kept panels: a handful in practice, and started afresh should a
  // window ever show more.
  mutable std::vector<std::pair<Look, QPixmap>> panels_;
};

}  // namespace ui
