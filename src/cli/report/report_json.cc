/*
 * Turns the collected slot reports and the run summary into one indented JSON text, or the reason
 * a run never started into a small object with the same format number. ReportJson builds the
 * object key by key, takes each slot's warnings from Warnings and WarningLine, and has
 * AddPictureKeys extend the slot entry just pushed. Both public functions end in Dumped, so text
 * encoding is handled in one place.
 */
#include "cli/report/report_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/report/warning_words.h"
#include "engine/slot_table.h"
#include "platform/display_text.h"
#include "platform/paths.h"

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

// Without with_gif the key is left out altogether, which a reader can tell from the null given for
// slot 0.
Json FailureJson(const Failure& failure, bool with_gif) {
  Json json;
  json["slot"] = failure.slot > 0 ? Json(failure.slot) : nullptr;
  // A failure outside any slot has no GIF.
  if (with_gif) json["gif"] = failure.slot > 0 ? Json(failure.gif) : nullptr;
  json["message"] = failure.message;
  return json;
}

// What the pictures say, beside the slot's numbers.
void AddPictureKeys(Json& slot, const SlotReport& r) {
  const engine::Directions& d = r.directions;
  Json directions;
  directions["found"] = d.found;
  // Three decimals say all there is to it and keep the report stable.
  directions["confidence"] = std::round(d.confidence * 1000) / 1000;
  directions["starts"] = d.blocks.starts;
  directions["lengths"] = d.blocks.lengths;
  slot["directions"] = directions;
  slot["blocks_found"] = r.blocks_found;
  slot["group_lengths"] = r.group_lengths;
  slot["partial_frames"] = {{"count", r.partial_frames}, {"frames", r.partial_list}};
  slot["composed"] = r.composed;
}

// Paths come from the command line and the file system; a byte that is not
// UTF-8 must not cost the whole report: it becomes U+FFFD, and the "_exact"
// keys say where that happened.
std::string Dumped(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string ReportJson(const std::vector<SlotReport>& slots, const RunSummary& run) {
  // Keys in the order a reader expects them, not sorted.
  Json report;
  report["format"] = kReportFormat;
  const std::string folder = run.export_folder.empty() ? std::string() : platform::DisplayPath(run.export_folder);
  report["export"] = folder;
  // Tested before dumping, since Dumped replaces bad bytes and the output alone cannot show that
  // it did.
  report["export_exact"] = platform::IsUtf8(folder);
  report["mend_halo"] = run.mend_halo;
  report["slots"] = Json::array();
  for (const SlotReport& r : slots) {
    Json warnings = Json::array();
    // The frames key carries the complete label list, while the text names at most eight: with 12
    // labels it ends in "and 4 more".
    for (const engine::Warning& w : Warnings(r))
      warnings.push_back({{"kind", w.kind}, {"count", w.count}, {"frames", w.frames}, {"text", WarningLine(r, w)}});
    // Slots count from 1 and kSlotNames from 0, so slot 1 reads entry 0; a slot of 0 would index
    // far out of range.
    report["slots"].push_back({
        {"slot", r.slot},
        {"action", engine::kSlotNames[static_cast<std::size_t>(r.slot - 1)]},
        {"gif", r.gif},
        {"gif_exact", r.gif_exact},
        {"first_group", r.first_group},
        {"frames", r.frames},
        {"images", r.images},
        {"block_length", r.block_length},
        {"frames_written", r.frames_written},
        {"unused_frames", r.unused_frames},
        {"unused_images", r.unused_images},
        {"ends_early", r.ends_early},
        {"empty_frames", r.empty_frames},
        {"edge_frames", r.edge_frames},
        {"damaged_frames", r.damaged_frames},
        {"halo_pixels", r.halo_pixels},
        {"halo_frames", r.halo_frames},
        {"halo_mended", r.halo_mended},
        {"warnings", warnings},
        {"drift_x", r.drift_x},
        {"drift_y", r.drift_y},
    });
    // Present only in a steady run, and added before the picture keys because ordered_json writes
    // keys in the order of insertion.
    if (run.steady != engine::SteadyScope::None)
      report["slots"].back()["steady"] = {{"scope", engine::SteadyScopeName(run.steady)},
                                          {"added_pixels", r.steady_added_pixels}};
    AddPictureKeys(report["slots"].back(), r);
  }
  // Repeats the first failure without its GIF. The empty check guards front(), which is undefined
  // on an empty vector.
  report["failed"] = run.failures.empty() ? Json(nullptr) : FailureJson(run.failures.front(), false);
  report["failures"] = Json::array();
  for (const Failure& failure : run.failures) report["failures"].push_back(FailureJson(failure, true));
  report["not_reached"] = run.not_reached;
  report["liste_written"] = run.liste_written;
  report["sheet"] = run.sheet ? Json(platform::DisplayPath(*run.sheet)) : nullptr;
  report["kept"] = {{"slots", run.kept_slots}, {"frame_files", run.kept_frame_files},
                    {"list_replaced", run.list_not_kept}};
  report["leftovers"] = {{"count", run.leftovers.size()}, {"files", run.leftovers}};
  if (run.clean) {
    Json not_removed = Json::array();
    for (const auto& [file, error] : run.clean->not_removed) not_removed.push_back({{"file", file}, {"error", error}});
    report["clean"] = {{"scope", run.clean->all ? "all" : "given_slots"},
                       {"removed", run.clean->removed},
                       {"not_removed", not_removed}};
  } else {
    // Null tells a run without a clean from one that removed nothing, whose lists are empty
    // arrays.
    report["clean"] = nullptr;
  }
  return Dumped(report);
}

std::string ErrorJson(const std::string& kind, const std::string& message) {
  Json report;
  report["format"] = kReportFormat;
  report["error"] = {{"kind", kind}, {"message", message}};
  return Dumped(report);
}

}  // namespace cli
