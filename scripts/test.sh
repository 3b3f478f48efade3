#!/usr/bin/env bash
# Sets up and builds like run.sh, then runs the whole test suite: the normal
# Release build, then the same tests under the sanitizers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
build="${TESSEVAR_BUILD_DIR:-$(dirname "$here")/build}"
ctest --test-dir "$build" --output-on-failure --parallel 2

echo "== The test suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer"
"$here/sanitize.sh"
