// The preview pane: a child window of our own that shows the preview raster
// at scale 1, placed by the form's rule, on its background colour. A change
// of the raster only marks the pane for a repaint, which the system asks for
// the next time messages are processed: any number of changes give one.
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

  // Draws the pane as it is now onto the device context.
  void Paint(HDC dc) const;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND handle_ = nullptr;
  HBRUSH background_ = nullptr;
  platform::TBitmap32 bitmap_;
};

}  // namespace ui::win32
