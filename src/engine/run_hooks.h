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
  // Mend the halo of every kept frame (engine/halo_mend.h); the window
  // never does, and the converter only when asked to.
  bool mend_halo = false;
};

}  // namespace engine
