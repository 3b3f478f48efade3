/*
 * Draws line-edit panels from a small pixmap cache and leaves all other drawing to the base style.
 * drawPrimitive decides whether a panel may be cached, LookOf turns its style option into a
 * comparable key, and a search of panels_ finds the pixmap or has the base style paint a new one.
 * Position is not part of the key, so fields of equal size and look share a pixmap.
 */
#include "ui/qt/field_panel_style.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {

// Far more than the looks a field shows; only a guard against growing
// without end.
constexpr std::size_t kMostPanels = 32;

}  // namespace

// Passing the name creates a separate base style; passing the pointer would make this proxy own
// the application's style.
FieldPanelStyle::FieldPanelStyle() : QProxyStyle(QApplication::style()->name()) {}

std::optional<FieldPanelStyle::Look> FieldPanelStyle::LookOf(const QStyleOptionFrame& frame, int ratio,
                                                             QPainter::RenderHints hints) {
  // The values must follow the member order of Look: most are plain ints, so a swap would still
  // compile.
  Look look{frame.rect.width(),
            frame.rect.height(),
            ratio,
            static_cast<int>(frame.state),
            static_cast<int>(frame.direction),
            frame.lineWidth,
            frame.midLineWidth,
            static_cast<int>(frame.features),
            static_cast<int>(hints),
            {}};
  const QPalette::ColorGroup group = frame.palette.currentColorGroup();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const QBrush& brush = frame.palette.brush(group, static_cast<QPalette::ColorRole>(role));
    // A gradient or a picture as a brush is more than its colour.
    if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) return std::nullopt;
    look.colours[static_cast<std::size_t>(role)] =
        brush.style() == Qt::NoBrush ? 0 : static_cast<quint64>(brush.color().rgba64());
  }
  return look;
}

void FieldPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  // A kept panel is copied at whole device pixels and blended over what lies
  // below, as the style's own drawing is: only where nothing scales or
  // composes otherwise.
  const qreal device_ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
  const int ratio = static_cast<int>(std::lround(device_ratio));
  // The null test on frame must precede the use of option->rect. A device ratio of 1.5 rounds to
  // 2, fails the last comparison and is drawn directly; 2.0 passes.
  const bool keepable = element == PE_PanelLineEdit && frame != nullptr && !option->rect.isEmpty() &&
                        painter->worldTransform().type() <= QTransform::TxTranslate &&
                        painter->compositionMode() == QPainter::CompositionMode_SourceOver && ratio >= 1 &&
                        device_ratio == ratio;
  const std::optional<Look> look = keepable ? LookOf(*frame, ratio, painter->renderHints()) : std::nullopt;
  if (!look) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }

  auto kept = std::find_if(panels_.begin(), panels_.end(), [&](const auto& panel) { return panel.first == *look; });
  if (kept == panels_.end()) {
    // A 100 x 20 field at ratio 2 gets 200 x 40 pixels, still addressed as 100 x 20.
    QPixmap panel(option->rect.size() * ratio);
    panel.setDevicePixelRatio(ratio);
    panel.fill(Qt::transparent);
    QPainter into(&panel);
    into.setRenderHints(painter->renderHints());
    into.setPen(painter->pen());
    into.setBrush(painter->brush());
    into.setFont(painter->font());
    QStyleOptionFrame at_origin = *frame;
    at_origin.rect.moveTopLeft(QPoint(0, 0));
    QProxyStyle::drawPrimitive(element, &at_origin, &into, widget);
    into.end();
    // The 33rd look empties the cache first; clearing invalidates kept, which emplace then sets
    // anew.
    if (panels_.size() >= kMostPanels) panels_.clear();
    kept = panels_.emplace(panels_.end(), *look, panel);
  }
  painter->drawPixmap(option->rect.topLeft(), kept->second);
}

}  // namespace ui
