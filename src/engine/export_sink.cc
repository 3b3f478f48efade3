#include "engine/export_sink.h"

#include "formats/bitmap_file.h"
#include "platform/files.h"

namespace engine {
namespace {

class DiskExportSink : public ExportSink {
 public:
  void PrepareFolder(const std::filesystem::path& folder) override {
    // A link to a folder counts as the folder. A failed creation is not
    // reported here: the first file written into the folder reports it, with
    // the system's reason.
    if (!platform::FolderExists(folder)) platform::CreateFolders(folder);
    // The temporary files of a run that was killed before it could remove
    // them; the only files the window ever removes.
    platform::RemoveStaleTemporaryFiles(folder);
  }
  void WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) override {
    formats::SaveToFile(frame, path, false);
  }
  void WriteFrameList(const platform::TStringList& list,
                      const std::filesystem::path& path) override {
    list.SaveToFile(path);
  }
};

}  // namespace

ExportSink& DiskExport() {
  static DiskExportSink sink;
  return sink;
}

}  // namespace engine
