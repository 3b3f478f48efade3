# The steps the Windows checks take with Wine, written once for
# windows-test.sh and windows-window-test.sh, which source this file after
# setting wine_script_name (the name their messages begin with): messages
# and skipping, the packages, the builds, Wine's prefix, restart and screen
# resolution, a virtual display, path conversion and file comparison.
#
# Environment: TESSEVAR_BUILD_DIR (the Linux build, default build/),
# TESSEVAR_WINDOWS_BUILD_DIR (default build-mingw/), TESSEVAR_TESTDATA_DIR
# (the public GIF files, default ../shared/testdata beside the project), CI.

wine_lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$wine_lib_dir/packages.sh"

top="$(cd "$wine_lib_dir/../.." && pwd)"
native="${TESSEVAR_BUILD_DIR:-$top/build}"
cross="${TESSEVAR_WINDOWS_BUILD_DIR:-$top/build-mingw}"
testdata="${TESSEVAR_TESTDATA_DIR:-$top/../shared/testdata}"

say() { echo "${wine_script_name:-windows}: $*"; }
fail() {
  say "FAILED: $*" >&2
  exit 1
}
# What cannot be done here: a skip with its reason, exit status 0; under
# CI=true a failure, since CI is there to run the check.
skip_or_fail() {
  [[ "${CI:-}" == true ]] && fail "$* (under CI=true the Windows check may not skip)"
  say "SKIPPED: $*"
  exit 0
}

# The posix thread model of the cross compiler; wine64 runs 64-bit programs
# without the 32-bit half (no i386 multiarch needed). Xvfb gives the window a
# display; fonts-wine holds Wine's own Tahoma, the window's font.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 xvfb fonts-wine)
wine_fonts="${TESSEVAR_WINE_FONTS_DIR:-/usr/share/wine/fonts}"

# The packages, and Wine in a prefix of our own inside the cross build (no
# Mono or Gecko installer), with Tahoma in it.
prepare_wine() {
  install_packages --no-prompt "${windows_packages[@]}" || skip_or_fail "$install_failure"
  command -v wine >/dev/null || skip_or_fail "wine is not on the PATH"
  export WINEPREFIX="$cross/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_prefix_with_tahoma
}

# Windows has Tahoma, the window's font; a new Wine prefix has not, and Wine
# would draw DejaVu Sans in its place, wider, so the screenshots would not
# show what a Windows user sees. fonts-wine's Tahoma goes into the prefix's
# Fonts folder, where Wine finds the fonts a Windows program may select.
wine_prefix_with_tahoma() {
  [[ -f "$WINEPREFIX/system.reg" ]] || wine wineboot --init >/dev/null 2>&1 || true
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" face
  mkdir -p "$fonts"
  for face in tahoma.ttf tahomabd.ttf; do
    [[ -f "$wine_fonts/$face" ]] || fail "no $wine_fonts/$face (fonts-wine)"
    cmp -s "$wine_fonts/$face" "$fonts/$face" || cp "$wine_fonts/$face" "$fonts/$face"
  done
  wine_restart
}

# The Linux converter and sample GIF maker the outputs are compared with,
# then the cross build (quick when nothing changed).
build_both() {
  if [[ ! -x "$native/bin/tessevar-convert" || ! -x "$native/bin/make_sample_gifs" ]]; then
    "$top/scripts/setup.sh"
  fi
  cmake -S "$top" -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEVAR_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$cross"
}

# Ends Wine's processes, which keep the display and the settings they
# started with; the next wine starts them anew.
wine_restart() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# The screen's resolution in dots per inch, for the Wine processes started
# from now on.
wine_set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine_restart
}

# A Unix path as Wine's drive Z: shows it, with "\" separators.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# same_files LINUX WINDOWS WHAT: both folders hold the same files, byte for
# byte, and more than one.
same_files() {
  diff <(cd "$1" && ls) <(cd "$2" && ls) >/dev/null || fail "$3: the two folders hold different files"
  local file count=0
  for file in "$1"/*; do
    cmp "$file" "$2/$(basename "$file")" || fail "$3: $(basename "$file") differs"
    count=$((count + 1))
  done
  [[ $count -gt 1 ]] || fail "$3: nothing was written"
  say "$3: $count files identical"
}

# start_virtual_display FOLDER: Xvfb on a display number of its own, and
# Wine's own desktop inside it: with no window manager about, Wine then draws
# the window frames itself, as Windows does. Wide enough for a dialog beside
# the centred window. Sets DISPLAY and xvfb_pid; stop_virtual_display ends it.
start_virtual_display() {
  local folder="$1" waited=0
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  until [[ -s "$folder/display" ]]; do
    ((waited++ < 100)) || fail "Xvfb did not start: $(cat "$folder/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY=":$(cat "$folder/display")"
  wine_restart
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f >/dev/null 2>&1
  wine_set_dpi 96
}
stop_virtual_display() {
  [[ -n "${xvfb_pid:-}" ]] || return 0
  wine_restart
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  unset DISPLAY
}
