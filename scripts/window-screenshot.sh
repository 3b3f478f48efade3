#!/usr/bin/env bash
# window-screenshot.sh [OUT.png]: the README's picture of the window
# (docs/window.png unless told otherwise), taken anew from the Release build:
# the Qt window at start on a virtual display of its own (Xvfb at 96 dots per
# inch, no window manager, so the picture is the window's client area alone),
# read back with xwd and written as a PNG. Installs xvfb and x11-apps when
# they are missing. Look at the result before committing it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
out="${1:-$top/docs/window.png}"
build="${TESSEVAR_BUILD_DIR:-$top/build}"
. "$here/lib/packages.sh"
install_packages xvfb x11-apps || { echo "window-screenshot: $install_failure" >&2; exit 1; }
[[ -x $build/bin/tessevar ]] || { echo "window-screenshot: build first (scripts/setup.sh)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid= window_pid=
finish() {
  [[ -z $window_pid ]] || kill "$window_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
Xvfb -displayfd 5 -screen 0 1024x600x24 -dpi 96 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "window-screenshot: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# The window's caption names it; it carries the version of project(VERSION).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
QT_QPA_PLATFORM=xcb "$build/bin/tessevar" >"$work/window.log" 2>&1 &
window_pid=$!
for _ in $(seq 100); do
  xwd -silent -name "Tessevar $version (x64)" >"$work/window.xwd" 2>/dev/null && break
  sleep 0.1
done
[[ -s $work/window.xwd ]] || { echo "window-screenshot: the window did not show: $(cat "$work/window.log")" >&2; exit 1; }
# Painted by now: the first capture can come before the first paint.
sleep 1
xwd -silent -name "Tessevar $version (x64)" >"$work/window.xwd"
python3 "$here/xwd_to_png.py" "$work/window.xwd" "$out"
echo "window-screenshot: wrote $out"
