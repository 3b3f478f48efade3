#include "ui/win32/open_picture_dialog.h"

#include <shobjidl.h>

#include <vector>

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

std::vector<std::wstring> FilterParts(std::u16string_view filter) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const std::size_t bar = std::min(filter.find(u'|', start), filter.size());
    parts.push_back(Wide(filter.substr(start, bar - start)));
    start = bar + 1;
  }
  return parts;
}

}  // namespace

bool TOpenPictureDialog::Execute() {
  Released<IFileOpenDialog> dialog;
  CheckComResult(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(&dialog.pointer)));
  // Pairs of a file type's name and its patterns.
  const std::vector<std::wstring> parts = FilterParts(filter_);
  std::vector<COMDLG_FILTERSPEC> types;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) types.push_back({parts[i].c_str(), parts[i + 1].c_str()});
  if (!types.empty()) {
    CheckComResult(dialog.pointer->SetFileTypes(static_cast<UINT>(types.size()), types.data()));
    CheckComResult(dialog.pointer->SetFileTypeIndex(1));
  }
  CheckComResult(dialog.pointer->SetTitle(Wide(title_).c_str()));
  // A typed name is taken as it is: neither the file nor its folder need
  // exist (the run reports a missing file when it reaches the slot), and no
  // extension is added to it.
  FILEOPENDIALOGOPTIONS options = 0;
  CheckComResult(dialog.pointer->GetOptions(&options));
  options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
  options |= FOS_FORCEFILESYSTEM;
  CheckComResult(dialog.pointer->SetOptions(options));
  if (!file_name_.empty()) CheckComResult(dialog.pointer->SetFileName(Wide(file_name_).c_str()));

  // Modal to the active window (the main window, or the failure box's owner).
  HWND owner = ::GetActiveWindow();
  const HRESULT shown = dialog.pointer->Show(owner ? owner : owner_);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  CheckComResult(shown);
  Released<IShellItem> item;
  CheckComResult(dialog.pointer->GetResult(&item.pointer));
  PWSTR path = nullptr;
  CheckComResult(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path));
  file_name_ = Utf16(path);
  ::CoTaskMemFree(path);
  return true;
}

}  // namespace ui::win32
