#include "ui/win32/preview_pane.h"

#include <algorithm>

#include "ui/form/preview_place.h"
#include "ui/win32/application.h"
#include "ui/win32/os_error.h"
#include "ui/win32/window_object.h"

namespace ui::win32 {

TImage32::TImage32(HWND parent, int id, const RECT& bounds) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  static const ATOM image_class = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    // A device context of its own: the pane repaints once per frame during
    // a run, and a kept context spares the system setting one up each time.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = &TImage32::WindowProcedure;
    window_class.hInstance = instance;
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: the pane paints every pixel itself, and the old
    // picture stays until the new one is drawn.
    window_class.lpszClassName = kImageClassName;
    return ::RegisterClassExW(&window_class);
  }();
  if (image_class == 0) RaiseLastOSError();
  if (!::CreateWindowExW(0, kImageClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                         bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this))
    RaiseLastOSError();
  // The change notice only marks the pane; the repaint comes once messages
  // are next processed.
  bitmap_.SetOnChange([this] { RasterChanged(); });
}

TImage32::~TImage32() {
  bitmap_.SetOnChange(nullptr);
  if (handle_) ::DestroyWindow(handle_);
  if (background_) ::DeleteObject(background_);
}

void TImage32::SetColor(COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  if (!brush) RaiseLastOSError();
  if (background_) ::DeleteObject(background_);
  background_ = brush;
  if (handle_) ::InvalidateRect(handle_, nullptr, FALSE);
}

RECT TImage32::VisiblePlace() const {
  RECT visible{};
  if (bitmap_.Empty() || !handle_) return visible;
  RECT client{};
  ::GetClientRect(handle_, &client);
  const platform::Rect place = form::RasterPlace(static_cast<int>(client.right), static_cast<int>(client.bottom),
                                                 bitmap_.Width(), bitmap_.Height());
  const RECT raster{place.left, place.top, place.right, place.bottom};
  ::IntersectRect(&visible, &raster, &client);
  return visible;
}

void TImage32::RasterChanged() {
  if (!handle_) return;
  // Any number of changes before the next round of messages give one
  // repaint showing the latest raster. Of the pane, only where the raster
  // is now and where it was shown last can look different: the margins
  // elsewhere are background either way. Keeping the repaint to that area
  // keeps a run's repaints, one per frame, down to the frame's own pixels.
  //
  // Only our own mark is set. The system's update region is left alone:
  // marking it and validating it again after our paint would be two more
  // calls to the window system per frame, and under Wine each is a round
  // trip to its server. The places that take messages paint the mark first
  // (see PaintPending); a WM_PAINT for another reason paints what the
  // system asks for, from the raster as it is then.
  RECT changed{};
  const RECT now = VisiblePlace();
  ::UnionRect(&changed, &shown_place_, &now);
  if (::IsRectEmpty(&changed)) return;
  ::UnionRect(&pending_, &pending_, &changed);
}

void TImage32::PaintPending() {
  if (!handle_ || ::IsRectEmpty(&pending_)) return;
  const RECT area = pending_;
  const HDC dc = ::GetDC(handle_);
  if (!dc) {
    // Left to the system then: its WM_PAINT paints the area.
    ::InvalidateRect(handle_, &area, FALSE);
    return;
  }
  Paint(dc, area, true);
  ::ReleaseDC(handle_, dc);
}

void TImage32::Paint(HDC dc, const RECT& area, bool on_screen) {
  RECT client{};
  ::GetClientRect(handle_, &client);
  RECT clip{};
  if (!::IntersectRect(&clip, &area, &client)) return;
  const RECT visible = VisiblePlace();
  if (on_screen) {
    shown_place_ = visible;
    // What lies outside the area stays marked.
    RECT rest{};
    if (::SubtractRect(&rest, &pending_, &clip)) pending_ = rest;
    else pending_ = RECT{};
  }
  RECT drawn{};
  if (!::IntersectRect(&drawn, &visible, &clip)) {
    ::FillRect(dc, &clip, background_);
    return;
  }
  // The background around the raster within the area: the bands above and
  // below it, then those at its sides.
  const RECT margins[] = {
      {clip.left, clip.top, clip.right, drawn.top},
      {clip.left, drawn.bottom, clip.right, clip.bottom},
      {clip.left, drawn.top, drawn.left, drawn.bottom},
      {drawn.right, drawn.top, clip.right, drawn.bottom},
  };
  for (const RECT& margin : margins)
    if (!::IsRectEmpty(&margin)) ::FillRect(dc, &margin, background_);

  // One raster pixel to one screen pixel; the alpha byte is left out (32-bit
  // BI_RGB has none). Only the rows drawn go to the system, the columns
  // outside the area are clipped there.
  const platform::Rect place = form::RasterPlace(static_cast<int>(client.right), static_cast<int>(client.bottom),
                                                 bitmap_.Width(), bitmap_.Height());
  const int first_row = drawn.top - place.top;
  // The rows the raster stores go to the system from its memory; the rows
  // below them (the rest of an image whose data ended early) hold the rest
  // colour and take no memory, so they are filled with it, never read.
  const int stored_rows = std::clamp(bitmap_.StoredRows() - first_row, 0, static_cast<int>(drawn.bottom - drawn.top));
  if (stored_rows < static_cast<int>(drawn.bottom - drawn.top)) {
    const platform::TColor32 rest = bitmap_.RestColor();
    const HBRUSH brush = ::CreateSolidBrush(RGB((rest >> 16) & 0xFF, (rest >> 8) & 0xFF, rest & 0xFF));
    const RECT below{drawn.left, drawn.top + stored_rows, drawn.right, drawn.bottom};
    ::FillRect(dc, &below, brush ? brush : background_);
    if (brush) ::DeleteObject(brush);
  }
  if (stored_rows == 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = bitmap_.Width();
  info.bmiHeader.biHeight = -stored_rows;  // top-down, as the raster lies in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(dc, drawn.left, drawn.top, static_cast<DWORD>(drawn.right - drawn.left),
                      static_cast<DWORD>(stored_rows), drawn.left - place.left, 0, 0, static_cast<UINT>(stored_rows),
                      bitmap_.StoredBits() + static_cast<std::size_t>(first_row) * static_cast<std::size_t>(bitmap_.Width()),
                      &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK TImage32::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TImage32* pane = WindowObject(window, message, lparam, &TImage32::handle_);
  if (!pane) return ::DefWindowProcW(window, message, wparam, lparam);
  return Guarded([&]() -> LRESULT {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // never erased: the paint covers every pixel
      case WM_PAINT: {
        // The update area, then the pane's own context: cheaper than
        // BeginPaint's clipped one, and the paint covers exactly that area.
        RECT update{};
        ::GetUpdateRect(window, &update, FALSE);
        ::ValidateRect(window, nullptr);
        const HDC dc = ::GetDC(window);
        pane->Paint(dc, update, true);
        ::ReleaseDC(window, dc);
        return 0;
      }
      case WM_PRINTCLIENT: {
        RECT client{};
        ::GetClientRect(window, &client);
        // A copy for someone else (a screenshot): what the screen shows
        // stays as it was.
        pane->Paint(reinterpret_cast<HDC>(wparam), client, false);
        return 0;
      }
      default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  });
}

}  // namespace ui::win32
