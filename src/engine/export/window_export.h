// The window's files: each frame file written in the window's one thread at
// the step the run writes it, as it always was, but into the staging folder
// of an ExportTransaction on the export folder, and swapped in with
// liste.txt where the run writes liste.txt. So the window's run changes
// Export all at once or not at all, as the converter's does, and meets the
// converter's runs through the same lock and the same settling of a run
// that was killed.
//
// What the window shows stays what it showed when it wrote in place:
// - an error of a file comes at the step of that file, with its message:
//   a name already taken in Export is asked at its frame's step whether it
//   may be replaced (held open by another program, read-only, a folder), as
//   the in-place write asked;
// - an export folder that cannot be made or written into fails at the
//   first file the run would write, with the "Cannot create file" message
//   the in-place write of that file gives, never a text of the staging;
// - a converter writing into the folder stops the run before anything is
//   done: "another run is writing into "…"; nothing was written".
//
// What it departs from: a failed run leaves the folder as it was (the
// frame files written before the failure are not kept), the staged files
// are renamed into place and the staging folder removed, and the run holds
// the folder's lock.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>

#include "engine/export/export_transaction.h"
#include "engine/export_sink.h"

namespace engine {

class WindowExport : public ExportSink {
 public:
  WindowExport();
  // A run that did not reach its swap is abandoned: its staging folder
  // goes, and the folder keeps what it had.
  ~WindowExport() override = default;
  WindowExport(const WindowExport&) = delete;
  WindowExport& operator=(const WindowExport&) = delete;

  // Creates the folder when it is missing, takes its lock, settles a killed
  // run's staging folder and makes this run's. Raises at once when another
  // run holds the lock; a folder that cannot be had is told by the first
  // file written.
  void PrepareFolder(const std::filesystem::path& folder) override;
  void WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) override;
  // Stages liste.txt and swaps the run's files in.
  void WriteFrameList(const platform::TStringList& list, const std::filesystem::path& path) override;

 private:
  // Where the folder could not be had: the in-place write's own error for
  // `path`, else the folder's.
  [[noreturn]] void RaiseFolderError(const std::filesystem::path& path) const;

  std::optional<ExportTransaction> transaction_;
  std::exception_ptr folder_error_;
  int folder_error_code_ = 0;
};

}  // namespace engine
