// What a run can be given besides the window: where its files go, who
// watches it, and when the sink must have caught up with it. The window's
// run uses its sink alone (a transaction on Export) and nobody watches.
// The headless converter's report and its --check use them, so that what
// they tell is what the conversion itself did.
#pragma once

#include "engine/export_sink.h"
#include "engine/run_observer.h"
#include "engine/steady.h"

namespace engine {

// Where the run waits for its sink (ExportSink::CatchUp) before anybody
// hears of it: at every finished slot, or also at every finished group, for
// a host that shows each group's end (a progress bar). Waiting at every
// group costs a sink that writes behind the run the overlap of the last file
// of each group with the first frame of the next.
enum class CatchUpAt { EverySlot, EveryGroup };

struct RunHooks {
  ExportSink* sink = &DiskExport();
  ObserverList observers;  // none: nothing is watched
  CatchUpAt catch_up = CatchUpAt::EverySlot;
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
  // Mend the halo of every kept frame (engine/halo_mend.h); the window
  // never does, and the converter only when asked to.
  bool mend_halo = false;
  // Crop the frames of each scope around one anchor (engine/steady.h): the
  // passes, the mend and every finding work on each figure's own box, and
  // the padding is added after them. The window never does.
  SteadyScope steady = SteadyScope::None;
  // With SteadyScope::All, the run's anchor: RunConversion finds it before
  // its first slot and hands it to each slot's conversion.
  SteadyAnchor run_anchor{};
};

}  // namespace engine
