// What a run can be given besides the window: where its files go, and who
// watches each frame go by. The window's run uses neither: files go to disk
// and nobody watches. The headless converter's report and its --check use
// them, so that what they tell is what the conversion itself did.
#pragma once

#include "engine/export_sink.h"
#include "engine/run_observer.h"

namespace engine {

struct RunHooks {
  ExportSink* sink = &DiskExport();
  ConversionObserver* observer = nullptr;  // none: nothing is watched
  // What the conversion reads from the pictures besides each image alone.
  // The window's run reads none of it and converts as it always has.
  //
  // Find where the directions begin and which frames are drawn over
  // frames, and tell the observer (AnimationRead) before the first frame.
  bool find_in_pictures = false;
  // Convert the kept directions each from where the pictures say it
  // begins, with its own length, where they say it clearly; else the even
  // split. Implies the finding.
  bool blocks_found = false;
  // Convert every image as the GIF shows it when it plays, composed on the
  // screen over the images before it.
  bool compose = false;
};

}  // namespace engine
