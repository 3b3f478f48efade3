// What a run can be given besides the window: where its files go, and who
// watches each frame go by. The window's run uses neither: files go to disk
// and nobody watches. The headless converter's report and its --check use
// them, so that what they tell is what the conversion itself did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/frame_passes.h"
#include "formats/gif_image.h"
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
  virtual void WriteFrameList(const platform::TStringList& list,
                              const std::filesystem::path& path) = 0;
};

// The files on disk, as the window writes them.
ExportSink& DiskExport();

// Writes nothing and creates no folder.
class NoExport : public ExportSink {
 public:
  void PrepareFolder(const std::filesystem::path&) override {}
  void WriteFrame(const platform::TBitmap32&, const std::filesystem::path&) override {}
  void WriteFrameList(const platform::TStringList&, const std::filesystem::path&) override {}
};

// One kept frame, seen after its recolouring and before its file is written.
// The references are valid only during the call.
struct FrameObservation {
  int group = 0;
  int frame_number = 0;
  // The source frame as assigned to the preview raster: its descriptor's
  // size and the reader's pixels (kDamagedPixelColor where damaged).
  const platform::TBitmap32& source;
  CropBox box;
  bool has_figure = false;  // false: written as one black pixel
  formats::FrameDamage damage;
  const platform::TBitmap32& written;  // the frame as it goes into its file
};

class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // The GIF of the slot whose groups begin at first_group_number is loaded.
  virtual void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) = 0;
  virtual void FrameConverted(const FrameObservation& frame) = 0;
};

struct RunHooks {
  ExportSink* sink = &DiskExport();
  ConversionObserver* observer = nullptr;  // none: nothing is watched
};

}  // namespace engine
