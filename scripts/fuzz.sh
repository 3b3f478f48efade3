#!/usr/bin/env bash
# Builds the libFuzzer targets under ASan and UBSan and runs each for a bounded
# time from the seed corpus: the public GIF files beside the project and the
# GIFs the tests build. A crash, leak, timeout or out-of-memory fails the run
# and prints the reproducer.
#   TESSEVAR_FUZZ_SECONDS  seconds per target (default 120; 0 skips fuzzing)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
seconds="${TESSEVAR_FUZZ_SECONDS:-120}"
if [[ "$seconds" == 0 ]]; then
  echo "fuzzing skipped (TESSEVAR_FUZZ_SECONDS=0)"
  exit 0
fi
build="${TESSEVAR_FUZZ_BUILD_DIR:-$top/build-fuzz}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTESSEVAR_BUILD_FUZZERS=ON -DTESSEVAR_BUILD_TESTS=OFF -DTESSEVAR_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$build" --parallel

seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
testdata="$top/../shared/testdata"
if [[ -d "$testdata" ]]; then
  find "$testdata" -type f -name '*.gif' -exec cp -t "$seeds" {} +
fi
if [[ -x "$build/bin/fuzz_seeds" ]]; then
  "$build/bin/fuzz_seeds" "$seeds"
fi
echo "seed corpus: $(ls "$seeds" | wc -l) files"

# The conversion target writes its GIF and its frame files for every input;
# on a memory file system it runs about five times as many inputs as on disk.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "$build"/bin/*_fuzzer; do
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1536 -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$seeds" > "$build/$name.log" 2>&1; then
    status=1
    tail -n 60 "$build/$name.log"
    for reproducer in "$artifacts"*; do
      [[ -f "$reproducer" ]] || continue
      echo "-- reproducer $reproducer ($(stat -c %s "$reproducer") bytes):"
      base64 -w 76 "$reproducer" | head -n 200
    done
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$name.log" || true
  fi
done
exit "$status"
