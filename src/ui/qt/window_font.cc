/*
 * Picks the window's typeface from an ordered list of families, and separately narrows a single
 * control's font when its caption is wider than the space its style leaves. The fitting measures
 * the control as it stands, so its text, size and font must be set beforehand.
 */
#include "ui/qt/window_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include "ui/form/form_description.h"

namespace ui {

int WindowFontPixelHeight() { return -form::Settings().font_height; }

QFont WindowFont() {
  const std::u16string_view name = form::Settings().font_name;
  // Nimbus Sans, Liberation Sans, Arial and Helvetica share their widths and
  // come closest to Tahoma's among the faces a Linux desktop usually has.
  // DejaVu Sans, the usual default, runs about 15 % wider.
  static const QStringList kFamilies = {
      QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())), QStringLiteral("Nimbus Sans"),
      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
      QStringLiteral("Helvetica"),
  };
  QFont font(QStringLiteral("sans-serif"));
  font.setStyleHint(QFont::SansSerif);
  // The order is the preference: the first installed family wins, and with none of them the
  // generic sans-serif request stands.
  for (const QString& family : kFamilies) {
    if (QFontDatabase::hasFamily(family)) {
      font.setFamily(family);
      break;
    }
  }
  font.setPixelSize(WindowFontPixelHeight());
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

}  // namespace ui

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace ui {

int CaptionRoom(const QAbstractButton* control) {
  QStyleOptionButton option;
  option.initFrom(control);
  option.text = control->text();
  // A check box's contents leave out its indicator; every other button is measured as a push
  // button.
  const QStyle::SubElement contents =
      qobject_cast<const QCheckBox*>(control) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
  return control->style()->subElementRect(contents, &option, control).width();
}

void FitCaption(QAbstractButton* control) {
  constexpr int kNarrowest = 90;
  QFont font = control->font();
  const int room = CaptionRoom(control);
  int stretch = 100;
  // A caption 105 pixels wide in a room of 100 ends near stretch 95; at 90 the loop stops even if
  // the caption is still too wide.
  while (stretch > kNarrowest && QFontMetrics(font).horizontalAdvance(control->text()) > room) {
    font.setStretch(--stretch);
  }
  if (stretch != 100) control->setFont(font);
}

}  // namespace ui
