#!/usr/bin/env bash
# Builds tessevar-convert and its tests once more with clang under
# ThreadSanitizer and runs them: the converter writes its frame files on a
# thread of its own, and every test of the converter (its own, and the fault
# tests that start it as a process) runs through the sanitizer, in the test
# process and in each converter it starts. Only those targets are built, so
# the stage stays short. In build-tsan/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${TESSEVAR_TSAN_BUILD_DIR:-$top/build-tsan}"
flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DTESSEVAR_WERROR=ON -DTESSEVAR_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$build" --parallel --target tessevar-convert cli_test export_test reliability_test
# The first report fails the test (exit code 66), in a converter started by
# a test too, whose report then shows in the test's output.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
# ThreadSanitizer's shadow memory needs the address layout it knows; newer
# kernels randomise mappings more widely than clang 14's runtime expects.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
for program in cli_test export_test reliability_test; do
  echo "tsan: $program"
  (cd "$build" && "${run[@]}" "bin/$program" --gtest_brief=1)
done
