// Where a run's files go. The window's run stages them in a transaction on
// Export (export/window_export.h), the headless converter's behind the run
// (export/background_export.h); its --check writes nothing, and DiskExport
// writes each file in place as it comes. Whatever the sink, the run asks it only for the files of its export
// set: the frame files and liste.txt of the export folder.
#pragma once

#include <filesystem>

#include "platform/bitmap32.h"
#include "platform/string_list.h"

namespace engine {

// Receives the run's three kinds of output. Errors pass out unchanged.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  // Before the first slot: the export folder should exist.
  virtual void PrepareFolder(const std::filesystem::path& folder) = 0;
  virtual void WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) = 0;
  // The same for a caller that needs the frame no more: a sink may take its
  // pixels instead of copying them, leaving it empty. By default the frame
  // is written as by WriteFrame and left as it is.
  virtual void WriteFrameTaking(platform::TBitmap32& frame, const std::filesystem::path& path) {
    WriteFrame(frame, path);
  }
  virtual void WriteFrameList(const platform::TStringList& list,
                              const std::filesystem::path& path) = 0;
  // Returns once every frame handed over is in its file, raising the first
  // failure among them. The run calls it before it tells anybody that a
  // slot (or, where RunHooks asks, a group) is done, so that what is told
  // is true of the files. A sink that writes as it is handed each frame has
  // nothing to wait for.
  virtual void CatchUp() {}
};

// The files on disk in place, each replaced whole as it comes: no staging,
// no lock, and a failure keeps the files written before it.
ExportSink& DiskExport();

// Writes nothing and creates no folder.
class NoExport : public ExportSink {
 public:
  void PrepareFolder(const std::filesystem::path&) override {}
  void WriteFrame(const platform::TBitmap32&, const std::filesystem::path&) override {}
  void WriteFrameList(const platform::TStringList&, const std::filesystem::path&) override {}
};

}  // namespace engine
