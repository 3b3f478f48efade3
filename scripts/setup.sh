#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds Tessevar in
# Release into build/. Does nothing to the system when everything is there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"

. "$here/lib/packages.sh"
mapfile -t packages < <(grep -Ev '^[[:space:]]*(#|$)' "$here/debian-packages.txt")
install_packages "${packages[@]}" || { echo "setup: $install_failure" >&2; exit 1; }

build="${TESSEVAR_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEVAR_WERROR=ON "$@"
cmake --build "$build" --parallel
