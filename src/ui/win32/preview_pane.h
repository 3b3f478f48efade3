// The preview pane: a child window of our own that shows the preview raster
// at scale 1, placed by the form's rule, on its background colour. A change
// of the raster only marks the pane for a repaint, which is done the next
// time the program processes messages: any number of changes give one.
#pragma once

#include <windows.h>

#include "platform/bitmap32.h"

namespace ui::win32 {

inline constexpr const wchar_t* kImageClassName = L"TImage32";

class TImage32 {
 public:
  TImage32(HWND parent, int id, const RECT& bounds);
  ~TImage32();
  TImage32(const TImage32&) = delete;
  TImage32& operator=(const TImage32&) = delete;

  HWND Handle() const { return handle_; }
  platform::TBitmap32& Bitmap() { return bitmap_; }
  // Red in the lowest byte, as COLORREF has it.
  void SetColor(COLORREF color);

  // The repaint that changes of the raster asked for, done now if one is
  // pending. Every place where the program takes messages calls it first:
  // its own loop, message processing inside a run, and before a box of the
  // system's opens. The mark is the pane's own, not the system's update
  // region, so a frame costs no round trip to mark and unmark the pane.
  void PaintPending();

  // Draws the part `area` of the pane as it is now onto the device context:
  // the screen's, or another one (on_screen false) for a copy of the pane.
  void Paint(HDC dc, const RECT& area, bool on_screen);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Where the raster lies in the pane now, clipped to it; empty for an empty
  // raster.
  RECT VisiblePlace() const;
  void RasterChanged();

  HWND handle_ = nullptr;
  HBRUSH background_ = nullptr;
  platform::TBitmap32 bitmap_;
  RECT shown_place_{};  // where the last paint put the raster
  RECT pending_{};      // the part that changes have marked since that paint
};

}  // namespace ui::win32
