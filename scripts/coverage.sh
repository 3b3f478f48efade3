#!/usr/bin/env bash
# Builds the GoogleTest suites (and tessevar-convert, which the command-line
# and fault tests start) with clang's source-based coverage, runs them and
# prints line and branch coverage per layer. A picture of what the tests
# reach, not a gate: no threshold, and a failing test only shows as a
# warning here (the other stages of the test command judge the tests).
#   TESSEVAR_COVERAGE_BUILD_DIR  build folder (default build-coverage/)
# The per-file figures are left in <build folder>/coverage-files.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${TESSEVAR_COVERAGE_BUILD_DIR:-$top/build-coverage}"

# Debian's clang 14 brings its profile tools under versioned names.
tool() {
  local name
  for name in "$1-14" "$1"; do
    if command -v "$name" >/dev/null; then
      echo "$name"
      return
    fi
  done
  echo "coverage: $1 not found (it comes with clang 14: llvm-14)" >&2
  exit 1
}
profdata="$(tool llvm-profdata)"
cov="$(tool llvm-cov)"

flags="-fprofile-instr-generate -fcoverage-mapping -O1"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DTESSEVAR_WERROR=ON -DTESSEVAR_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$build" --parallel 2

profiles="$build/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
# Some tests run the converter under another user's id.
chmod 777 "$profiles"
# One profile per process: the tests start tessevar-convert and children of
# their own, and each must add its counts rather than overwrite another's.
if ! LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" ctest --test-dir "$build" --parallel 2 >"$build/ctest.log" 2>&1; then
  # The tests that give the converter a file size limit fail here: the
  # limit also cuts the profile that the converter writes at its end, and
  # the profile runtime says so on stderr.
  echo "coverage: some tests failed in the coverage build (see $build/ctest.log); figures are of what ran"
fi
# A profile cut short by such a limit is left out; the others are merged.
"$profdata" merge -sparse -failure-mode=all -o "$build/tests.profdata" "$profiles"/*.profraw >"$build/merge.log" 2>&1

objects=()
for program in "$build"/bin/*_test "$build"/bin/tessevar-convert; do
  [[ -x "$program" ]] && objects+=(-object "$program")
done
# The first program is named plainly, the others after -object.
"$cov" report -instr-profile="$build/tests.profdata" -show-branch-summary "${objects[@]:1}" \
  "$top/src" >"$build/coverage-files.txt" 2>"$build/report.log"

# A file's name is absolute, or relative to the top when a compiler cache
# rewrote the paths. Columns of a file's row: name, regions, missed, cover, functions, missed,
# executed, lines, missed, cover, branches, missed, cover.
echo "Coverage by the GoogleTest suites (lines, branches):"
awk -v top="$top/src/" '
  index($1, top) == 1 || $1 ~ /^(src\/)?(platform|formats|engine|cli|ui)\// {
    name = $1; sub(top, "", name); sub(/^src\//, "", name); split(name, part, "/"); layer = part[1]
    lines[layer] += $8; lines_missed[layer] += $9
    branches[layer] += $11; branches_missed[layer] += $12
  }
  function percent(total, missed) { return total ? sprintf("%5.1f%%", 100 * (total - missed) / total) : "   -  " }
  END {
    split("platform formats engine cli", order, " ")
    for (i = 1; i <= 4; ++i) {
      l = order[i]
      printf "  %-9s lines %s (%d of %d)   branches %s (%d of %d)\n", l,
             percent(lines[l], lines_missed[l]), lines[l] - lines_missed[l], lines[l],
             percent(branches[l], branches_missed[l]), branches[l] - branches_missed[l], branches[l]
    }
  }' "$build/coverage-files.txt"
echo "per file: $build/coverage-files.txt"
