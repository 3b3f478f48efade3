#include "ui/win32/open_picture_dialog.h"

#include <shobjidl.h>

#include <vector>

#include "ui/form/form_description.h"
#include "ui/win32/os_error.h"
#include "ui/win32/wide_text.h"

namespace ui::win32 {
namespace {

template <typename Interface>
struct Released {
  Interface* pointer = nullptr;
  ~Released() {
    if (pointer) pointer->Release();
  }
};

}  // namespace

std::optional<std::u16string> ShowOpenPictureDialog(HWND owner, std::u16string_view title,
                                                    std::u16string_view proposed) {
  Released<IFileOpenDialog> dialog;
  CheckComResult(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(&dialog.pointer)));
  // The form's file types, the first one selected.
  std::vector<std::wstring> texts;
  for (const form::FileType& type : form::Settings().dialog_filter) {
    texts.push_back(Wide(type.name));
    texts.push_back(Wide(type.patterns));
  }
  std::vector<COMDLG_FILTERSPEC> types;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) types.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  if (!types.empty()) {
    CheckComResult(dialog.pointer->SetFileTypes(static_cast<UINT>(types.size()), types.data()));
    CheckComResult(dialog.pointer->SetFileTypeIndex(1));
  }
  CheckComResult(dialog.pointer->SetTitle(Wide(title).c_str()));
  // A typed name is taken as it is: neither the file nor its folder need
  // exist (the run reports a missing file when it reaches the slot), and no
  // extension is added to it.
  FILEOPENDIALOGOPTIONS options = 0;
  CheckComResult(dialog.pointer->GetOptions(&options));
  options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
  options |= FOS_FORCEFILESYSTEM;
  CheckComResult(dialog.pointer->SetOptions(options));
  if (!proposed.empty()) CheckComResult(dialog.pointer->SetFileName(Wide(proposed).c_str()));

  // Modal to the active window (the main window, or the failure box's owner).
  HWND active = ::GetActiveWindow();
  const HRESULT shown = dialog.pointer->Show(active ? active : owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  CheckComResult(shown);
  Released<IShellItem> item;
  CheckComResult(dialog.pointer->GetResult(&item.pointer));
  PWSTR path = nullptr;
  CheckComResult(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path));
  std::u16string chosen = Utf16(path);
  ::CoTaskMemFree(path);
  return chosen;
}

}  // namespace ui::win32
