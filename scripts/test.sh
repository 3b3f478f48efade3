#!/usr/bin/env bash
# Sets up and builds like run.sh, then runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
build="${TESSEVAR_BUILD_DIR:-$(dirname "$here")/build}"
ctest --test-dir "$build" --output-on-failure --parallel 2
