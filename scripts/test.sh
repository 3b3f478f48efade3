#!/usr/bin/env bash
# Sets up and builds like run.sh, then runs the whole test suite: the normal
# Release build, the same tests under the sanitizers, the fuzz targets for a
# bounded time and the Windows build under Wine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
build="${TESSEVAR_BUILD_DIR:-$(dirname "$here")/build}"
ctest --test-dir "$build" --output-on-failure --parallel 2

echo "== The test suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer"
"$here/sanitize.sh"

# tessevar-convert writes its files on a thread of its own: its tests once
# more under ThreadSanitizer (only the converter and its tests are built).
echo "== The converter's tests under ThreadSanitizer"
"$here/tsan.sh"

# Figures only, not a gate: the converter against a plain writer of the same
# bytes, the contact sheet's load time, the halo's figures, and the window
# against the headless run (about a minute and a half in all).
echo "== Benchmarks: GIFs that declare huge images their data does not hold"
(cd "$build" && timeout 300 bin/gif_bomb_bench) || echo "gif_bomb_bench: no figures this time, or a target not met"
echo "== Benchmarks: writing the frame files"
(cd "$build" && timeout 300 bin/export_speed_bench 9) || echo "export_speed_bench: no figures this time"
# How soon a save reaches the export under --watch, and the idle watch's cost.
if [[ -x "$build/bin/watch_bench" ]]; then
  echo "== Benchmarks: --watch"
  (cd "$build" && timeout 300 bin/watch_bench 9) || echo "watch_bench: no figures this time"
fi
# How soon a full creature's contact sheet is usable in headless Chromium.
if [[ -x "$build/bin/contact_sheet_bench" ]]; then
  echo "== Benchmarks: the contact sheet in headless Chromium"
  (cd "$build" && timeout 300 bin/contact_sheet_bench 5) || echo "contact_sheet_bench: no figures this time"
fi
# The halo of anti-aliased creatures by default and with --mend-halo, and
# what the mend costs.
if [[ -x "$build/bin/halo_mend_bench" ]]; then
  echo "== Benchmarks: the halo and --mend-halo"
  (cd "$build" && timeout 300 bin/halo_mend_bench 5) || echo "halo_mend_bench: no figures this time"
fi
# What finding the direction blocks and partial frames adds to --check.
if [[ -x "$build/bin/directions_bench" ]]; then
  echo "== Benchmarks: the direction blocks found from the pictures"
  (cd "$build" && timeout 300 bin/directions_bench 9) || echo "directions_bench: no figures this time"
fi
# What --steady costs the converter, per scope, and the bytes it adds.
if [[ -x "$build/bin/steady_bench" ]]; then
  echo "== Benchmarks: --steady"
  (cd "$build" && timeout 300 bin/steady_bench 21) || echo "steady_bench: no figures this time"
fi
if [[ -x "$build/bin/window_vs_headless_bench" ]]; then
  (cd "$build" && QT_QPA_PLATFORM=offscreen timeout 300 bin/window_vs_headless_bench 8) ||
    echo "window_vs_headless_bench: no figures this time"
fi

# Each fuzz target for a bounded time (TESSEVAR_FUZZ_SECONDS, default 120).
echo "== Fuzzing"
"$here/fuzz.sh"

# The Windows build: cross-compiled with MinGW-w64, its tests and an
# end-to-end comparison run under Wine. It installs its own packages and
# skips itself (exit status 0; under CI=true it fails) when it cannot; any
# other failure fails here.
# TESSEVAR_SKIP_WINDOWS=1 leaves it out.
if [[ "${TESSEVAR_SKIP_WINDOWS:-0}" != 1 ]]; then
  echo "== The Windows build under Wine"
  "$here/windows-test.sh"
fi

# Line and branch coverage per layer, as figures only: not a gate, so a
# failure here prints a note and the test command still passes.
# TESSEVAR_SKIP_COVERAGE=1 leaves it out.
if [[ "${TESSEVAR_SKIP_COVERAGE:-0}" != 1 ]]; then
  echo "== Coverage of the GoogleTest suites (figures only)"
  "$here/coverage.sh" || echo "coverage: no figures this time (see above); not a failure of the tests"
fi
