#include "ui/win32/preview_pane.h"

#include <algorithm>

#include "ui/form/form_behaviour.h"
#include "ui/win32/application.h"
#include "ui/win32/os_error.h"

namespace ui::win32 {

TImage32::TImage32(HWND parent, int id, const RECT& bounds) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  static const ATOM image_class = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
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
  // The change notice only marks the pane; the system asks for the repaint
  // once pending messages are processed.
  bitmap_.SetOnChange([this] {
    if (handle_) ::InvalidateRect(handle_, nullptr, FALSE);
  });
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

void TImage32::Paint(HDC dc) const {
  RECT client{};
  ::GetClientRect(handle_, &client);
  if (bitmap_.Empty()) {
    ::FillRect(dc, &client, background_);
    return;
  }
  const int width = bitmap_.Width();
  const int height = bitmap_.Height();
  const form::Rect place = form::RasterPlace(static_cast<int>(client.right), static_cast<int>(client.bottom), width, height);
  const int saved = ::SaveDC(dc);
  ::ExcludeClipRect(dc, place.left, place.top, place.Right(), place.Bottom());
  ::FillRect(dc, &client, background_);
  ::RestoreDC(dc, saved);

  // Only the rows inside the pane go to the system; columns outside it are
  // clipped there. One raster pixel to one screen pixel, the alpha byte left
  // out (32-bit BI_RGB has none).
  const int first_row = std::max(0, -place.top);
  const int last_row = std::min(height, static_cast<int>(client.bottom) - place.top);
  if (last_row <= first_row) return;
  const int rows = last_row - first_row;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -rows;  // top-down, as the raster lies in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(dc, place.left, place.top + first_row, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0,
                      0, static_cast<UINT>(rows), bitmap_.ScanLine(first_row), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK TImage32::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TImage32* pane = nullptr;
  if (message == WM_NCCREATE) {
    pane = static_cast<TImage32*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    pane->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
  } else {
    pane = reinterpret_cast<TImage32*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!pane) return ::DefWindowProcW(window, message, wparam, lparam);
  return Guarded([&]() -> LRESULT {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // never erased: the paint covers every pixel
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = ::BeginPaint(window, &paint);
        pane->Paint(dc);
        ::EndPaint(window, &paint);
        return 0;
      }
      case WM_PRINTCLIENT:
        pane->Paint(reinterpret_cast<HDC>(wparam));
        return 0;
      case WM_NCDESTROY:
        pane->handle_ = nullptr;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
      default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  });
}

}  // namespace ui::win32
