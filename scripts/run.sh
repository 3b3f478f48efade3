#!/usr/bin/env bash
# Sets up, builds in Release and starts Tessevar's main program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
bin="${TESSEVAR_BUILD_DIR:-$(dirname "$here")/build}/bin"
if [[ -x "$bin/tessevar" ]]; then
  exec "$bin/tessevar" "$@"
elif [[ -x "$bin/tessevar-convert" ]]; then
  exec "$bin/tessevar-convert" "$@"
else
  echo "Built the platform and format libraries and their tests in $bin; no program to start yet."
fi
