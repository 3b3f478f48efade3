#include "engine/export/window_export.h"

#include "formats/bitmap_file.h"
#include "platform/files.h"

namespace engine {

WindowExport::WindowExport() = default;

void WindowExport::PrepareFolder(const std::filesystem::path& folder) {
  transaction_.emplace(folder, ExportTransaction::Options{});
  try {
    // The lines a converter would tell of a settled run: the window has
    // nowhere to tell them, and the settling changes nothing it shows.
    transaction_->Begin();
  } catch (const ExportTransaction::FolderError& e) {
    folder_error_ = std::current_exception();
    folder_error_code_ = e.Code();
  }
}

void WindowExport::RaiseFolderError(const std::filesystem::path& path) const {
  // The in-place write of the file would first create its temporary file in
  // the folder: the same creation gives the same reason ("Not a directory",
  // "Permission denied"), and dropped unclosed it leaves nothing behind.
  { const platform::ExclusiveFile probe = platform::ExclusiveFile::Create(path); }
  if (folder_error_code_ != 0) throw platform::EFCreateError(path, folder_error_code_);
  std::rethrow_exception(folder_error_);
}

void WindowExport::WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) {
  // As formats::SaveToFile: a raster too large for the format is refused
  // before any file is looked at.
  const std::size_t pixel_bytes = formats::BitmapFilePixelBytes(frame);
  if (folder_error_) RaiseFolderError(path);
  // Checked now, at the frame's step, rather than only at the swap: the
  // failure then names the file and comes in the slot it belongs to, as
  // the in-place write's did.
  if (transaction_->TakenAtBegin(path)) platform::CheckReplaceable(path);
  // The bytes formats::SaveToFile writes for a top-down frame file.
  const auto header = formats::BitmapFileHeader(frame.Width(), frame.Height());
  transaction_->WriteStaged(path, {platform::ConstBytes{header.data(), header.size()},
                                   platform::ConstBytes{frame.Bits(), pixel_bytes}});
}

void WindowExport::WriteFrameList(const platform::TStringList& list, const std::filesystem::path& path) {
  if (folder_error_) RaiseFolderError(path);
  transaction_->WriteFrameList(list);
  transaction_->Commit();
}

}  // namespace engine
