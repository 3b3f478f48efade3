// The open dialog the thirteen pickers share: the system's standard file
// dialog (IFileOpenDialog) with the slot's title and one file type. It keeps
// the last confirmed path and proposes it as the file name every time.
#pragma once

#include <windows.h>

#include <string>

#include "ui/form/form_behaviour.h"

namespace ui::win32 {

class TOpenPictureDialog : public form::PictureDialog {
 public:
  explicit TOpenPictureDialog(HWND owner) : owner_(owner) {}

  // "Name|pattern|Name|pattern..."
  void SetFilter(std::u16string_view filter) { filter_ = filter; }

  void SetTitle(std::u16string_view title) override { title_ = title; }
  bool Execute() override;
  std::u16string FileName() const override { return file_name_; }

 private:
  HWND owner_;
  std::u16string filter_;
  std::u16string title_;
  std::u16string file_name_;
};

}  // namespace ui::win32
