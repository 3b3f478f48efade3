// The one font of the main window and all its controls.
#pragma once

#include <QFont>

namespace ui {

// Character height of the window's font in pixels at 96 dots per inch: the
// form's font height, which is negative as a character height.
int WindowFontPixelHeight();

// The form's face (Tahoma) at its character height of 11 pixels. Where the system has no Tahoma,
// the first present face of about its width at the same height, so every
// caption still fits the control it was laid out for; Qt's default font is
// larger and would cut "Convert | Konvertovat" in its 120-pixel button.
QFont WindowFont();

}  // namespace ui

class QAbstractButton;

namespace ui {

// Room the control's style gives its caption, in pixels.
int CaptionRoom(const QAbstractButton* control);

// Condenses the control's font a percent at a time, to 90 % at most, until
// its caption fits its room. With Tahoma nothing changes; a face a little
// wider than Tahoma keeps the long check box caption whole this way.
void FitCaption(QAbstractButton* control);

}  // namespace ui
