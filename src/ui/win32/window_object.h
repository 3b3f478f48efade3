// The C++ object behind a window of one of our own classes. CreateWindowEx
// is given the object; at WM_NCCREATE it is bound to the window (kept in
// GWLP_USERDATA, its handle member set), and at WM_NCDESTROY let go again
// (both cleared), after which its window procedure sees it no more.
#pragma once

#include <windows.h>

namespace ui::win32 {

// The object a message is for, or null: for the few messages before
// WM_NCCREATE, and for WM_NCDESTROY, which the caller then passes on to
// DefWindowProc.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM lparam, HWND Object::*handle) {
  if (message == WM_NCCREATE) {
    Object* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    object->*handle = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object;
  }
  Object* object = reinterpret_cast<Object*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (object && message == WM_NCDESTROY) {
    object->*handle = nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return nullptr;
  }
  return object;
}

}  // namespace ui::win32
