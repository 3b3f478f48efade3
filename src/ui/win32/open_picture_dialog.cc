#include "ui/win32/open_picture_dialog.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/long_path.h"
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

// A string the shell allocated, as UTF-16; empty for none.
std::u16string TakeShellString(PWSTR text) {
  if (!text) return {};
  std::u16string result = Utf16(text);
  ::CoTaskMemFree(text);
  return result;
}

// The dialog cannot give back a name whose full path is MAX_PATH (260)
// characters or longer: it handles Open in buffers of MAX_PATH. Wine's
// dialog cuts such a path's last part to fit (a path of 261 characters comes
// back as 259, "...\walk.g"), and from about 265 characters on it overruns its
// buffer and the program crashes. So the name in the file name box is looked
// at before the dialog handles Open: a long one is taken here, made absolute
// against the dialog's folder and normal (no "." or ".." parts), as the
// dialog gives a shorter one, and the dialog closes. It is taken as it
// stands, whatever it names: the dialog could not show a folder that deep,
// and a name that names no picture fails when the run reaches its slot, as a
// typed name of any length does.
class LongNameTaker final : public IFileDialogEvents {
 public:
  explicit LongNameTaker(IFileDialog& dialog) : dialog_(dialog) {}
  ~LongNameTaker() {
    if (window_) ::RemoveWindowSubclass(window_, &LongNameTaker::Subclass, 0);
  }
  LongNameTaker(const LongNameTaker&) = delete;
  LongNameTaker& operator=(const LongNameTaker&) = delete;

  // The long path taken, if one was.
  const std::optional<std::u16string>& Taken() const { return taken_; }

  // IUnknown: on the stack for the dialog's time; the count only answers.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
      *object = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  // The first folder is reported as the dialog opens, its window made: the
  // window's Open is watched from then on.
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    if (window_) return S_OK;
    Released<IOleWindow> ole_window;
    if (FAILED(dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole_window.pointer)))) return S_OK;
    HWND window = nullptr;
    if (SUCCEEDED(ole_window.pointer->GetWindow(&window)) && window &&
        ::SetWindowSubclass(window, &LongNameTaker::Subclass, 0, reinterpret_cast<DWORD_PTR>(this)))
      window_ = window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override {
    return E_NOTIMPL;
  }

 private:
  // Open, clicked or by Enter, reaches the dialog's window as IDOK.
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR data) {
    auto* self = reinterpret_cast<LongNameTaker*>(data);
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED && self->TakeLongName())
      return 0;
    if (message == WM_NCDESTROY) {
      ::RemoveWindowSubclass(window, &LongNameTaker::Subclass, 0);
      self->window_ = nullptr;
    }
    return ::DefSubclassProc(window, message, wparam, lparam);
  }

  // True when the name in the box is too long for the dialog: then it is
  // taken and the dialog closed.
  bool TakeLongName() {
    PWSTR typed = nullptr;
    if (FAILED(dialog_.GetFileName(&typed))) return false;
    std::u16string name = TakeShellString(typed);
    // One name in quotes is that name, as the dialog takes it.
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
    // Wildcards, several names or no name at all are the dialog's to handle.
    if (name.empty() || name.find_first_of(u"*?\"<>|") != std::u16string::npos) return false;

    std::u16string folder;
    Released<IShellItem> folder_item;
    if (SUCCEEDED(dialog_.GetFolder(&folder_item.pointer)) && folder_item.pointer) {
      PWSTR path = nullptr;
      if (SUCCEEDED(folder_item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path))) folder = TakeShellString(path);
    }
    // The dialog joins a relative name to its folder before it makes it
    // normal, so both lengths count. A prefixed (\\?\) name stays as typed.
    const std::u16string full = platform::FullPath(name, folder).value_or(name);
    if (full.size() < MAX_PATH && folder.size() + 1 + name.size() < MAX_PATH) return false;
    taken_ = full;
    dialog_.Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
    return true;
  }

  IFileDialog& dialog_;
  HWND window_ = nullptr;
  ULONG references_ = 1;
  std::optional<std::u16string> taken_;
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

  LongNameTaker long_names(*dialog.pointer);
  DWORD cookie = 0;
  CheckComResult(dialog.pointer->Advise(&long_names, &cookie));
  // Modal to the active window (the main window, or the failure box's owner).
  HWND active = ::GetActiveWindow();
  const HRESULT shown = dialog.pointer->Show(active ? active : owner);
  dialog.pointer->Unadvise(cookie);
  if (long_names.Taken()) return long_names.Taken();
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  CheckComResult(shown);
  Released<IShellItem> item;
  CheckComResult(dialog.pointer->GetResult(&item.pointer));
  PWSTR path = nullptr;
  CheckComResult(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path));
  return TakeShellString(path);
}

}  // namespace ui::win32
