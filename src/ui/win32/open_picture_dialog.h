// OpenPictureDialog shown with Win32: the system's standard file dialog
// (IFileOpenDialog) the thirteen pickers share. Its title and remembered
// path are the form's; this only shows the dialog.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace ui::win32 {

// Modal to the active window (the owner when none is active), with the
// title, the form's dialog filter and the proposed file name. A typed name
// need not exist, nor its folder. The chosen file's full path, whole at any
// length (a name too long for the dialog's own handling is taken from its
// file name box); nothing when the user cancelled.
std::optional<std::u16string> ShowOpenPictureDialog(HWND owner, std::u16string_view title,
                                                    std::u16string_view proposed);

}  // namespace ui::win32
